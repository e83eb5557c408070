/*
 * Builds, copies, compares, releases and files singly linked chains of typed values. Buffers come
 * from acutNewRb on the C heap and go back through acutRelRb, so the texts inside must come from
 * the same heap, which rkResbufDupText sees to. The type code selects both the live union member
 * and the filed layout, so a switch on it recurs in building, copying, comparing, writing and
 * reading; a new type with a value needs a case in each. Reading mirrors rkFileOutResbuf field by
 * field, and rkFileInResbufChain links the buffers that rkFileInResbuf answers.
 */
#include "database/resbuf.h"

#include "database/filer/RkDbFiler.h"
#include "platform/os/TextCodec.h"

#include <cstdarg>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

bool hasValue(int type) { return type == kRbShort || type == kRbString || type == kRbPoint || type == kRbLong; }

// The largest text a filed 5005 buffer is read with from a filer that does
// not know how many bytes remain, in UTF-16 units. A filer that knows bounds
// the text by the bytes left instead: a project's classification of 60 000
// components is a text of some 19 Mi units, and a fixed bound made the
// program refuse the very file it had saved.
constexpr uint32_t kMaxUnboundedTextUnits = 16u * 1024u * 1024u;

}  // namespace

resbuf* acutNewRb(int type) {
    // calloc zeroes the link and the union, so a 5005 buffer whose text was never set holds null,
    // which free accepts.
    resbuf* buffer = static_cast<resbuf*>(std::calloc(1, sizeof(resbuf)));
    if (!buffer) return nullptr;
    buffer->restype = static_cast<int16_t>(type);
    return buffer;
}

int acutRelRb(resbuf* chain) {
    while (chain) {
        // The link is read before the buffer is freed, because afterwards it is gone.
        resbuf* next = chain->rbnext;
        // The type is tested first because resval is a union: in a 5010 buffer the same bytes are
        // a number, and freeing them as a pointer would corrupt the heap.
        if (chain->restype == kRbString) std::free(chain->resval.rstring);
        std::free(chain);
        chain = next;
    }
    return 1;
}

int acutRbLength(const resbuf* chain) {
    int count = 0;
    for (; chain; chain = chain->rbnext) ++count;
    return count;
}

resbuf* acutBuildList(int type, ...) {
    if (!hasValue(type)) return nullptr;
    va_list arguments;
    va_start(arguments, type);
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    // With (5003, 4, 5010, 5, 0) the first pass takes 4, the step reads 5010, the second pass
    // takes 5, and the step reads 0 and ends the loop with two buffers.
    for (; type != 0; type = va_arg(arguments, int)) {
        if (!hasValue(type)) continue;
        resbuf* buffer = acutNewRb(type);
        switch (type) {
            case kRbShort: {
                // Each case takes its value off the argument list even when no buffer could be
                // allocated; otherwise the value would be read as the next type code.
                int value = va_arg(arguments, int);
                if (buffer) buffer->resval.rint = static_cast<int16_t>(value);
                break;
            }
            case kRbString: {
                wchar_t* text = va_arg(arguments, wchar_t*);
                if (buffer) {
                    buffer->resval.rstring = text;
                } else {
                    // The chain was to take the text over, so with no buffer to hold it, it is
                    // freed here.
                    std::free(text);
                }
                break;
            }
            case kRbPoint: {
                double x = va_arg(arguments, double);
                double y = va_arg(arguments, double);
                double z = va_arg(arguments, double);
                if (buffer) {
                    buffer->resval.rpoint[0] = x;
                    buffer->resval.rpoint[1] = y;
                    buffer->resval.rpoint[2] = z;
                }
                break;
            }
            default: {
                int value = va_arg(arguments, int);
                if (buffer) buffer->resval.rlong = static_cast<int32_t>(value);
                break;
            }
        }
        if (!buffer) continue;
        if (tail) {
            tail->rbnext = buffer;
        } else {
            head = buffer;
        }
        tail = buffer;
    }
    va_end(arguments);
    return head;
}

wchar_t* rkResbufDupText(const wchar_t* text) {
    if (!text) return nullptr;
    size_t length = std::wcslen(text);
    wchar_t* copy = static_cast<wchar_t*>(std::malloc((length + 1) * sizeof(wchar_t)));
    if (copy) std::wmemcpy(copy, text, length + 1);
    return copy;
}

resbuf* rkCopyResbufChain(const resbuf* chain) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (; chain; chain = chain->rbnext) {
        resbuf* buffer = acutNewRb(chain->restype);
        if (!buffer) break;
        switch (chain->restype) {
            case kRbShort: buffer->resval.rint = chain->resval.rint; break;
            case kRbLong: buffer->resval.rlong = chain->resval.rlong; break;
            // Each copy gets a text of its own; a shared pointer would be freed twice once both
            // chains are released.
            case kRbString: buffer->resval.rstring = rkResbufDupText(chain->resval.rstring); break;
            case kRbPoint:
                for (int i = 0; i < 3; ++i) buffer->resval.rpoint[i] = chain->resval.rpoint[i];
                break;
            default: break;
        }
        if (tail) {
            tail->rbnext = buffer;
        } else {
            head = buffer;
        }
        tail = buffer;
    }
    return head;
}

bool rkResbufEqual(const resbuf* first, const resbuf* second) {
    // Two null pointers count as unequal too. Only these two buffers are compared, not the ones
    // linked after them.
    if (!first || !second || first->restype != second->restype) return false;
    switch (first->restype) {
        case kRbShort: return first->resval.rint == second->resval.rint;
        case kRbLong: return first->resval.rlong == second->resval.rlong;
        case kRbString: {
            // A null text equals an empty one, in line with rkFileOutResbuf, which files null as
            // an empty text.
            const wchar_t* a = first->resval.rstring ? first->resval.rstring : L"";
            const wchar_t* b = second->resval.rstring ? second->resval.rstring : L"";
            return std::wcscmp(a, b) == 0;
        }
        case kRbPoint:
            // The comparison is exact, without a tolerance, and a NaN coordinate is unequal even
            // to itself.
            return first->resval.rpoint[0] == second->resval.rpoint[0] &&
                   first->resval.rpoint[1] == second->resval.rpoint[1] &&
                   first->resval.rpoint[2] == second->resval.rpoint[2];
        default: return false;
    }
}

void rkFileOutResbuf(RkDbFiler* filer, const resbuf* buffer) {
    filer->writeInt16(buffer->restype);
    switch (buffer->restype) {
        // The 16-bit value is filed in 32 bits and narrowed again by rkFileInResbuf, so both sides
        // must change together.
        case kRbShort: filer->writeInt32(buffer->resval.rint); break;
        case kRbLong: filer->writeInt32(buffer->resval.rlong); break;
        case kRbString: {
            const wchar_t* text = buffer->resval.rstring ? buffer->resval.rstring : L"";
            std::u16string units = platform::wideToUtf16(text);
            // The filed count is in UTF-16 units with the terminator, whatever the width of
            // wchar_t: L"<xml/>" gives 6 + 1 = 7.
            filer->writeUInt32(static_cast<uint32_t>(units.size() + 1));
            filer->writeString(text);
            break;
        }
        case kRbPoint:
            for (double value : buffer->resval.rpoint) filer->writeDouble(value);
            break;
        default: break;
    }
}

resbuf* rkFileInResbuf(RkDbFiler* filer) {
    // Remembers a failure from before this call, since only one that arises during this read
    // discards the buffer at the end.
    const bool wasFailed = filer->filerStatus() != Vand::eOk;
    int16_t type = 0;
    filer->readInt16(&type);
    resbuf* buffer = acutNewRb(type);
    if (!buffer) return nullptr;
    switch (type) {
        case kRbShort: {
            int32_t value = 0;
            filer->readInt32(&value);
            buffer->resval.rint = static_cast<int16_t>(value);
            break;
        }
        case kRbLong: filer->readInt32(&buffer->resval.rlong); break;
        case kRbString: {
            uint32_t units = 0;
            filer->readUInt32(&units);
            const int64_t remaining = filer->remainingBytes();
            // A unit takes two bytes, and one more is allowed: with 10 bytes left the bound is 6,
            // so a filed count of 1000 is cut to 6 before it reaches readString. A negative
            // remainder selects the fixed bound.
            const uint64_t bound =
                remaining >= 0 ? static_cast<uint64_t>(remaining) / 2 + 1 : uint64_t(kMaxUnboundedTextUnits);
            const uint64_t limit = units < bound ? units : bound;
            std::wstring text;
            filer->readString(text, static_cast<size_t>(limit));
            buffer->resval.rstring = rkResbufDupText(text.c_str());
            break;
        }
        case kRbPoint:
            for (double& value : buffer->resval.rpoint) filer->readDouble(&value);
            break;
        default: break;
    }
    if (!wasFailed && filer->filerStatus() != Vand::eOk) {
        acutRelRb(buffer);
        return nullptr;
    }
    return buffer;
}

resbuf* rkFileInResbufChain(RkDbFiler* filer, int count) {
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (int i = 0; i < count; ++i) {
        resbuf* buffer = rkFileInResbuf(filer);
        if (!buffer) {
            // The failed buffer was never linked, so head holds exactly what was read before it.
            acutRelRb(head);
            return nullptr;
        }
        if (tail) {
            tail->rbnext = buffer;
        } else {
            head = buffer;
        }
        tail = buffer;
    }
    return head;
}
