/*
 * Parses a filter text into a flat list of nodes and evaluates that list against one row at a
 * time. Parse runs a recursive-descent Parser that appends to the filter's m_nodes, and then
 * records the index of the root. Each node refers to its operands and to its field by index, and
 * children are appended before their parent. Field names are resolved to the owning dataset's
 * column positions when the text is parsed, so Matches expects rows in that dataset's field order.
 */
#include "RowFilter.h"

#include "DataError.h"
#include "Dataset.h"
#include "VariantNumber.h"
#include "foundation/NolCore.h"

namespace lumir {

struct RowFilter::Parser {
    const QString &s;
    const Dataset &owner;
    RowFilter &out;
    qsizetype i = 0;

    // Every syntax error ends here, and the message shows at most the first 200 characters of the
    // text.
    [[noreturn]] void Fail() const
    {
        throw DataError(DataError::Kind::Usage, QStringLiteral("Шүүлтүүрийн бичиглэл буруу байна: ") + s.left(200));
    }
    void Skip()
    {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
    }
    QString Word()
    {
        Skip();
        qsizetype j = i;
        while (j < s.size() && (s.at(j).isLetterOrNumber() || s.at(j) == QLatin1Char('_')))
            ++j;
        return s.mid(i, j - i);
    }
    // Compares the whole next word, passed through TextUpper, with K, so a field named NOTE is not
    // taken for NOT. When they differ, the position goes back to where it was.
    bool Keyword(const char *K)
    {
        const qsizetype save = i;
        if (TextUpper(Word()) == QLatin1String(K)) {
            // Word leaves i at the start of the word, so the keyword's length is added here to
            // step over it.
            i += qsizetype(qstrlen(K));
            return true;
        }
        i = save;
        return false;
    }
    int Add(Node n)
    {
        out.m_nodes.push_back(std::move(n));
        return int(out.m_nodes.size()) - 1;
    }
    // NOT binds tighter than AND, and AND tighter than OR, with left-to-right chaining: "A=1 or
    // B=2 and C=3" gives Or(A=1, And(B=2, C=3)).
    int Or()
    {
        int l = And();
        while (Keyword("OR"))
            l = Add({Op::Or, -1, {}, l, And()});
        return l;
    }
    int And()
    {
        int l = Unary();
        while (Keyword("AND"))
            l = Add({Op::And, -1, {}, l, Unary()});
        return l;
    }
    int Unary()
    {
        if (Keyword("NOT"))
            return Add({Op::Not, -1, {}, Unary(), -1});
        Skip();
        // A bracketed group starts again at Or and must end with ')'. The group adds no node of
        // its own.
        if (i < s.size() && s.at(i) == QLatin1Char('(')) {
            ++i;
            const int inner = Or();
            Skip();
            if (i >= s.size() || s.at(i) != QLatin1Char(')'))
                Fail();
            ++i;
            return inner;
        }
        return Comparison();
    }
    int Comparison()
    {
        const QString name = Word();
        const int field = owner.FieldIndex(name);
        if (name.isEmpty() || field < 0)
            Fail();
        i += name.size();
        if (Keyword("IS")) {
            const bool negated = Keyword("NOT");
            if (!Keyword("NULL"))
                Fail();
            return Add({negated ? Op::NotNull : Op::IsNull, field, {}, -1, -1});
        }
        Skip();
        Op op;
        const auto next = [&](qsizetype k) { return i + k < s.size() ? s.at(i + k) : QChar(); };
        if (next(0) == QLatin1Char('=')) {
            op = Op::Eq;
            i += 1;
        } else if ((next(0) == QLatin1Char('<') && next(1) == QLatin1Char('>')) ||
                   (next(0) == QLatin1Char('!') && next(1) == QLatin1Char('='))) {
            // '<>' and '!=' are checked before a single '<', so '<>' is not read as Lt.
            op = Op::Ne;
            i += 2;
        } else if (next(0) == QLatin1Char('<')) {
            op = next(1) == QLatin1Char('=') ? Op::Le : Op::Lt;
            i += op == Op::Le ? 2 : 1;
        } else if (next(0) == QLatin1Char('>')) {
            op = next(1) == QLatin1Char('=') ? Op::Ge : Op::Gt;
            i += op == Op::Ge ? 2 : 1;
        } else {
            Fail();
        }
        return Add({op, field, Literal(), -1, -1});
    }
    QVariant Literal()
    {
        Skip();
        // A quoted literal stays text, and '' inside it is read as one quote: 'O''Neil' gives
        // O'Neil. Reaching the end of the text before the closing quote fails.
        if (i < s.size() && s.at(i) == QLatin1Char('\'')) {
            QString text;
            ++i;
            while (true) {
                if (i >= s.size())
                    Fail();
                if (s.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    return text;
                }
                text += s.at(i++);
            }
        }
        // Otherwise the longest run of digits, '.', signs and exponent letters must read as one
        // double. "5" gives 5.0, while "1-2" or an empty run fails.
        qsizetype j = i;
        while (j < s.size() &&
               (s.at(j).isDigit() || s.at(j) == QLatin1Char('.') || s.at(j) == QLatin1Char('-') ||
                s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E')))
            ++j;
        bool ok = false;
        const double v = s.mid(i, j - i).toDouble(&ok);
        if (!ok)
            Fail();
        i = j;
        return v;
    }
};

std::unique_ptr<RowFilter> RowFilter::Parse(const QString &Text, const Dataset &Owner)
{
    auto filter = std::make_unique<RowFilter>();
    Parser p{Text, Owner, *filter};
    filter->m_root = p.Or();
    p.Skip();
    // Any text left after the whole expression, such as an extra ')', is an error.
    if (p.i != Text.size())
        p.Fail();
    return filter;
}

bool RowFilter::Eval(int n, const QVariantList &Row) const
{
    const Node &node = m_nodes[size_t(n)];
    // Logical nodes recurse into their operands with short-circuit && and ||. IsNull and NotNull
    // test the field directly.
    switch (node.op) {
    case Op::And: return Eval(node.left, Row) && Eval(node.right, Row);
    case Op::Or: return Eval(node.left, Row) || Eval(node.right, Row);
    case Op::Not: return !Eval(node.left, Row);
    case Op::IsNull: return Row.at(node.field).isNull();
    case Op::NotNull: return !Row.at(node.field).isNull();
    default: break;
    }
    const QVariant &v = Row.at(node.field);
    // A null field fails every comparison, Ne included.
    if (v.isNull())
        return false;
    int c;
    // A numeric literal compares as a number, and a value that ToNumber cannot read fails every
    // operator. A text literal compares the value's text case-sensitively.
    if (node.literal.metaType().id() == QMetaType::Double) {
        double x;
        if (!ToNumber(v, x))
            return false;
        const double y = node.literal.toDouble();
        c = x < y ? -1 : (x > y ? 1 : 0);
    } else {
        c = QString::compare(v.toString(), node.literal.toString(), Qt::CaseSensitive);
    }
    switch (node.op) {
    case Op::Eq: return c == 0;
    case Op::Ne: return c != 0;
    case Op::Lt: return c < 0;
    case Op::Le: return c <= 0;
    case Op::Gt: return c > 0;
    case Op::Ge: return c >= 0;
    default: return false;
    }
}

} // namespace lumir
