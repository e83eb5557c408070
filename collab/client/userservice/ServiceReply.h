#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CMsgContent;

// The fields of one user-service reply, collected while the request runs and
// written into the reply message at its end, so that a request that throws
// half-way answers "-3" and nothing else.
class ServiceReply {
public:
    ServiceReply() = default;
    // A reply of the one text field `status`.
    ServiceReply(const char* status) { Text(status); }

    // Adds a text field; an empty text travels as a single space, because a
    // message text field is never empty.
    ServiceReply& Text(const std::string& text);
    // Adds a byte field of `length` bytes (a record, or records back to back).
    ServiceReply& Bytes(const void* data, std::size_t length);
    // Adds a record field.
    template <class RecordType>
    ServiceReply& Record(const RecordType& record) {
        return Bytes(&record, sizeof record);
    }

    // Writes the fields into `reply`, in order.
    void WriteTo(CMsgContent& reply) const;

private:
    struct Field {
        bool bytes = false;
        std::string data;
    };
    std::vector<Field> m_fields;
};
