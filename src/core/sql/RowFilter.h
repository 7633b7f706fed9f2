#pragma once
// The filter of a dataset: comparisons of a field with a number or a quoted text, joined with and/or/not
// and brackets.
//   REPORTKEY =5 and TITLETYPE=1      REGIONSA=12 and REGIONSS>0      REPORTCOL > 0 and REPORTROW > 0
// A null field matches no comparison except "is null".

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace lumir {

class Dataset;

class RowFilter {
public:
    // Text that is no filter, or names a field Owner does not have, is a DataError.
    static std::unique_ptr<RowFilter> Parse(const QString &Text, const Dataset &Owner);
    bool Matches(const QVariantList &Row) const { return Eval(m_root, Row); }

private:
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge, IsNull, NotNull, And, Or, Not };
    struct Node {
        Op op;
        int field = -1;
        QVariant literal; // double or QString
        int left = -1;
        int right = -1;
    };

    struct Parser;

    bool Eval(int n, const QVariantList &Row) const;

    std::vector<Node> m_nodes;
    int m_root = -1;
};

} // namespace lumir
