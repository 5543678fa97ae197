#include "fixture.h"

namespace e2e {

XDriver& xdriver() {
    static XDriver driver;
    return driver;
}

CellSet picture(const std::vector<std::string>& rows, int dx, int dy) {
    CellSet cells;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            if (rows[r][c] == '*' || rows[r][c] == 'o')
                cells.insert({int(c) + dx, int(r) + dy});
    return cells;
}

} // namespace e2e
