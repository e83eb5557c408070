/*
 * Builds repeatable test records by walking a table's column descriptions: the column index and
 * the seed give one number, from which each value is made and written through the schema's
 * setters.
 */
#include "RkSnTestRecords.h"

#include "cloud/schema/RkSnFields.h"

#include <gtest/gtest.h>

#include <string>

void fillRecord(const RkSnTable& table, void* record, int seed) {
    for (std::size_t i = 0; i < table.columnCount; ++i) {
        const RkSnColumn& column = table.columns[i];
        const int n = static_cast<int>(i) + seed * 100;
        switch (column.kind) {
        case RkSnColumnKind::Text: {
            std::string text = (i == 0 ? "row" : "c") + std::to_string(n) + "'中";
            while (text.size() < column.width - 1) {
                text += static_cast<char>('a' + text.size() % 26);
            }
            rkSnSetText(record, column, text);
            ASSERT_EQ(rkSnGetText(record, column).size(), column.width - 1) << column.name;
            break;
        }
        case RkSnColumnKind::Integer:
            // The sign follows the parity of the number: seed 1 gives -721 at column index 3 (103
            // * 7) and 104000 at index 4.
            rkSnSetInt(record, column, n % 2 ? -n * 7 : n * 1000);
            break;
        case RkSnColumnKind::Real:
            rkSnSetReal(record, column, n + 0.125);
            break;
        case RkSnColumnKind::Time:
            rkSnSetInt(record, column, 1600000000 + n * 3600);
            break;
        }
    }
}
