#pragma once

// Brings a list model's rows to a new list with the fewest row changes, so
// that rows keep their identity (and their delegates: an open swipe, the
// focus) while their entry stays: rows whose identity is gone are removed,
// the rest are moved into the new order, missing ones inserted and changed
// ones updated. The model announces each step through `announce`.
// Identities are ordered (operator<). A list that keeps its order costs
// n log n; each insertion, removal or move costs up to n more.

#include <algorithm>
#include <functional>
#include <vector>

namespace vesmara {

struct RowAnnouncer {
    std::function<void(int row)> beginRemove;
    std::function<void()> endRemove;
    std::function<void(int row)> beginInsert;
    std::function<void()> endInsert;
    std::function<void(int from, int to)> beginMove;
    std::function<void()> endMove;
    std::function<void(int row)> changed;
};

template <typename Row, typename Identity, typename SameContent>
void syncRows(std::vector<Row>& rows, std::vector<Identity> current, const std::vector<Row>& wantedRows,
              const std::vector<Identity>& wanted, SameContent sameContent, const RowAnnouncer& announce) {
    // Rows whose identity is gone, from the end so the indexes hold. Each is
    // looked up among the wanted ones sorted, so that an unchanged list of
    // thousands costs one sort, not a search of the whole list per row.
    std::vector<Identity> kept = wanted;
    std::sort(kept.begin(), kept.end());
    for (int row = static_cast<int>(rows.size()) - 1; row >= 0; --row) {
        if (std::binary_search(kept.begin(), kept.end(), current[static_cast<std::size_t>(row)])) continue;
        announce.beginRemove(row);
        rows.erase(rows.begin() + row);
        current.erase(current.begin() + row);
        announce.endRemove();
    }
    // Then the wanted order, row by row: what is already further down moves
    // up, what is missing is inserted, and changed values are updated.
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const int row = static_cast<int>(i);
        const auto found = std::find(current.begin() + row, current.end(), wanted[i]);
        if (found == current.end()) {
            announce.beginInsert(row);
            rows.insert(rows.begin() + row, wantedRows[i]);
            current.insert(current.begin() + row, wanted[i]);
            announce.endInsert();
            continue;
        }
        const int from = static_cast<int>(found - current.begin());
        if (from != row) {
            announce.beginMove(from, row);
            std::rotate(rows.begin() + row, rows.begin() + from, rows.begin() + from + 1);
            std::rotate(current.begin() + row, current.begin() + from, current.begin() + from + 1);
            announce.endMove();
        }
        if (!sameContent(rows[i], wantedRows[i])) {
            rows[i] = wantedRows[i];
            announce.changed(row);
        }
    }
}

} // namespace vesmara
