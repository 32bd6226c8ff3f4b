#pragma once

#include <QAbstractListModel>
#include <QList>

#include <algorithm>

// A list model whose rows are identified by a key (a meeting line's id, a requirement's kind), so that a view
// keeps each row's item while its content changes.
class KeyedListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // Replaces `rows` with `next`. When the current rows are, key by key, the start of `next`, the rows whose
    // content changed are reported one by one and the new ones are inserted at the end; otherwise the model is
    // reset.
    template<typename Row, typename SameKey>
    void replaceRows(QList<Row> &rows, const QList<Row> &next, SameKey sameKey)
    {
        const bool continues = rows.size() <= next.size()
            && std::equal(rows.begin(), rows.end(), next.begin(), [&](const Row &a, const Row &b) { return sameKey(a, b); });
        if (!continues) {
            beginResetModel();
            rows = next;
            endResetModel();
            return;
        }
        const int kept = static_cast<int>(rows.size());
        for (int i = 0; i < kept; ++i) {
            if (!(rows.at(i) == next.at(i))) {
                rows[i] = next.at(i);
                emit dataChanged(index(i), index(i));
            }
        }
        if (next.size() > kept) {
            beginInsertRows({}, kept, static_cast<int>(next.size()) - 1);
            rows.append(next.mid(kept));
            endInsertRows();
        }
    }
};
