/*
 * Turns a report template written in XML into a Template, and works out the texts and values its
 * expressions stand for. parseTemplate first reads the XML into a tree of Nodes and then converts
 * that tree, so a wrong element or number can be reported with its line. For a text, expandText
 * cuts out each {expression|format}; the expression is tokenized, parsed into a tree and
 * evaluated, and formatValue turns the result into text. Field values and sums depend on the
 * Context: its frames (innermost last), scopes and links decide which row of a source is current
 * and which rows are added up.
 */
#include "printing/reporttemplate.h"

#include "core/unitfunciones_money.h"
#include "db/dataset.h"
#include "db/values.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>

namespace report {

// ---------------------------------------------------------------- reading the XML

namespace {

// One XML element holding its children by value. The tree exists only while parseTemplate runs;
// nothing in the Template points back to it.
struct Node {
    QString name;
    QHash<QString, QString> attrs;
    // Only the characters directly inside this element; those of a child go to the child.
    QString text;
    QList<Node> children;
    // Where the reader stood just after the start tag. It is kept because conversion happens after
    // the reader is gone, and fail() still has to name a line.
    qint64 line = 0;
    // The default applies only when the attribute is absent: one written as empty comes back
    // empty. number() and flag() therefore test for empty text themselves.
    QString attr(const QString& key, const QString& def = {}) const { return attrs.value(key, def); }
};

// Keeps the open elements on a stack. An element is moved into its parent when it closes, so it
// arrives there complete with its own children; the one that closes with nothing left below it is
// the root.
Node readTree(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    QList<Node> stack;
    Node root;
    bool haveRoot = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            Node n;
            n.name = r.name().toString();
            n.line = r.lineNumber();
            for (const QXmlStreamAttribute& a : r.attributes())
                n.attrs.insert(a.name().toString(), a.value().toString());
            stack.append(n);
        } else if (r.isEndElement()) {
            // The reader reports an end only for a start it has already reported, so there is an
            // element to take here.
            Node n = stack.takeLast();
            if (stack.isEmpty()) {
                root = n;
                haveRoot = true;
            } else {
                stack.last().children.append(n);
            }
        } else if (r.isCharacters() && !stack.isEmpty()) {
            // Characters can arrive in several pieces, for instance before and after a child
            // element, so they are added up.
            stack.last().text += r.text().toString();
        }
    }
    // The loop also ends when the XML is malformed. Without this check a half-read tree would go
    // on to be converted.
    if (r.hasError()) throw TemplateError(QString("Line %1: %2").arg(r.lineNumber()).arg(r.errorString()));
    if (!haveRoot) throw TemplateError("The template is empty.");
    return root;
}

// Being noreturn, it can end a branch in functions that must return a value, and the code after a
// failed check may rely on that check.
[[noreturn]] void fail(const Node& n, const QString& what) {
    throw TemplateError(QString("Line %1: %2").arg(n.line).arg(what));
}

// An empty attribute counts as missing. The text is read with a decimal point whatever the
// workstation's language, so "1.5" works and "1,5" raises an error.
double number(const Node& n, const QString& key, double def) {
    const QString v = n.attr(key);
    if (v.isEmpty()) return def;
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok) fail(n, QString("\"%1\" of <%2> is not a number: %3").arg(key, n.name, v));
    return d;
}

// Unlike number(), this raises no error: a text other than yes, 1 or true, such as "on", simply
// means false. An empty attribute gives the default, which may be true.
bool flag(const Node& n, const QString& key, bool def) {
    const QString v = n.attr(key).trimmed().toLower();
    if (v.isEmpty()) return def;
    return v == "yes" || v == "1" || v == "true";
}

// Combines one horizontal and one vertical Qt flag; the text is centred vertically unless top is
// set.
int alignment(const Node& n) {
    const QString a = n.attr("align", "left").toLower();
    int flags = Qt::AlignVCenter;
    if (a == "left")
        flags |= Qt::AlignLeft;
    else if (a == "right")
        flags |= Qt::AlignRight;
    else if (a == "center")
        flags |= Qt::AlignHCenter;
    else
        fail(n, "align must be left, right or center: " + a);
    // The centre flag has to be cleared first, as Qt expects only one vertical flag at a time.
    if (flag(n, "top", false)) flags = (flags & ~Qt::AlignVCenter) | Qt::AlignTop;
    return flags;
}

// Reads the same attributes for whatever kind of item it is. One that means nothing for the kind
// is accepted silently, but a malformed number in it still stops the template.
Item readItem(const Node& n) {
    Item it;
    static const QHash<QString, Item::Kind> kinds = {{"text", Item::Text},       {"line", Item::Line},
                                                     {"box", Item::Box},         {"picture", Item::Picture},
                                                     {"barcode", Item::Barcode}, {"qr", Item::Qr}};
    if (!kinds.contains(n.name)) fail(n, "unknown item <" + n.name + ">");
    it.kind = kinds.value(n.name);
    it.x = number(n, "x", 0);
    it.y = number(n, "y", 0);
    it.w = number(n, "w", 0);
    // A line without h gets no height and so runs horizontally; other items get 4.
    it.h = number(n, "h", it.kind == Item::Line ? 0 : 4);
    it.when = n.attr("when");
    it.font = n.attr("font");
    it.size = number(n, "size", 0);
    it.bold = flag(n, "bold", false);
    it.italic = flag(n, "italic", false);
    it.align = alignment(n);
    it.wrap = flag(n, "wrap", false);
    it.stretch = flag(n, "stretch", false);
    // A text that may grow starts at the top, level with its neighbours' first line.
    if (it.stretch) {
        // Stretch switches wrapping on even if the template says wrap="no", and overrides the
        // vertical placement chosen by alignment().
        it.wrap = true;
        it.align = (it.align & ~Qt::AlignVCenter) | Qt::AlignTop;
    }
    it.frame = flag(n, "frame", false);
    it.pen = number(n, "pen", 0.2);
    it.fill = flag(n, "fill", false);
    it.shade = flag(n, "shade", false);
    it.field = n.attr("field");
    it.file = n.attr("file");
    it.symbology = n.attr("type", "code128").toLower();
    it.humanReadable = flag(n, "digits", true);
    // A value attribute wins over the element's own text, even when it is empty, and keeps its
    // outer spaces; the element's text is trimmed because it usually carries the line breaks and
    // indentation of the XML.
    it.text = n.attr("value", n.text.trimmed());
    if (it.kind == Item::Picture && it.field.isEmpty() && it.file.isEmpty())
        fail(n, "<picture> needs a field or a file");
    return it;
}

// Sets present even for an element without items or height, so an empty band can be told from one
// the template does not have.
Band readBand(const Node& n) {
    Band b;
    b.present = true;
    b.height = number(n, "height", 0);
    b.when = n.attr("when");
    for (const Node& c : n.children)
        b.items.append(readItem(c));
    return b;
}

// Calls itself for a <rows> inside <rows>, which becomes a detail of this block. If head, band or
// foot is written twice the later one replaces the earlier, while groups and details add up in
// template order.
Rows readRows(const Node& n) {
    Rows r;
    r.source = n.attr("source");
    if (r.source.isEmpty()) fail(n, "<rows> needs a source");
    r.when = n.attr("when");
    // Fractions are cut off before the check: 2.9 becomes 2, and 0.5 becomes 0 and is refused.
    r.columns = int(number(n, "columns", 1));
    if (r.columns < 1) fail(n, "columns must be 1 or more");
    r.columnGap = number(n, "gap", 0);
    for (const Node& c : n.children) {
        if (c.name == "head")
            r.head = readBand(c);
        else if (c.name == "band")
            r.band = readBand(c);
        else if (c.name == "foot")
            r.foot = readBand(c);
        else if (c.name == "rows")
            r.details.append(readRows(c));
        else if (c.name == "group") {
            Group g;
            g.by = c.attr("by");
            if (g.by.isEmpty()) fail(c, "<group> needs by");
            for (const Node& gc : c.children) {
                if (gc.name == "head")
                    g.head = readBand(gc);
                else if (gc.name == "foot")
                    g.foot = readBand(gc);
                else
                    fail(gc, "a group holds <head> and <foot> only");
            }
            r.groups.append(g);
        } else {
            fail(c, "unknown part of <rows>: <" + c.name + ">");
        }
    }
    return r;
}

} // namespace

// Each step refines the one before: the paper sets size and margins, margin replaces all four
// sides, and the single sides come last. A roll80 with margin="5" left="2" ends with 2 on the left
// and 5 on the other sides. Changing this order changes which attribute wins.
Template parseTemplate(const QByteArray& xml) {
    const Node root = readTree(xml);
    if (root.name != "report") fail(root, "the template must start with <report>");
    Template t;
    t.paper = root.attr("paper", "A4");
    if (t.paper == "A4") {
        t.width = 210;
        t.height = 297;
    } else if (t.paper == "roll80") {
        t.width = 80;
        // A roll has no fixed length, hence height 0. A custom paper that gives no height ends up
        // with 0 as well.
        t.height = 0;
        t.left = t.right = 4;
        t.top = t.bottom = 4;
    } else if (t.paper == "roll58") {
        t.width = 58;
        t.height = 0;
        t.left = t.right = 3;
        t.top = t.bottom = 3;
    } else if (t.paper == "custom") {
        t.width = number(root, "width", 0);
        t.height = number(root, "height", 0);
        if (t.width <= 0) fail(root, "a custom paper needs its width");
    } else {
        fail(root, "paper must be A4, roll80, roll58 or custom: " + t.paper);
    }
    // The -1 stands for "not given", so that margin="0" remains a real choice that removes all the
    // margins.
    const double margin = number(root, "margin", -1);
    if (margin >= 0) t.left = t.top = t.right = t.bottom = margin;
    t.left = number(root, "left", t.left);
    t.top = number(root, "top", t.top);
    t.right = number(root, "right", t.right);
    t.bottom = number(root, "bottom", t.bottom);
    // Can only be judged here, once paper, margin and single sides have all been applied.
    if (t.contentWidth() <= 0) fail(root, "the margins leave no room on the paper");
    t.font = root.attr("font", t.font);
    t.size = number(root, "size", t.size);
    for (const Node& c : root.children) {
        if (c.name == "link") {
            Link l;
            l.detail = c.attr("detail");
            l.master = c.attr("master");
            // on="a=b, c=d" gives the pairs (a, b) and (c, d), detail field first. Spaces are
            // trimmed and a trailing comma is ignored, but "a=b=c" splits into three sides and is
            // refused.
            for (const QString& pair : c.attr("on").split(',', Qt::SkipEmptyParts)) {
                const QStringList sides = pair.split('=');
                if (sides.size() != 2) fail(c, "on must list detail=master fields: " + pair);
                l.fields.append({sides[0].trimmed(), sides[1].trimmed()});
            }
            if (l.detail.isEmpty() || l.master.isEmpty() || l.fields.isEmpty())
                fail(c, "<link> needs detail, master and on");
            t.links.append(l);
        } else if (c.name == "pagehead") {
            t.pageHead = readBand(c);
        } else if (c.name == "pagefoot") {
            t.pageFoot = readBand(c);
        } else if (c.name == "band") {
            // Static bands and rows blocks go into the same list, which keeps them in the order
            // the template has them.
            Section s;
            s.kind = Section::StaticBand;
            s.band = readBand(c);
            t.body.append(s);
        } else if (c.name == "rows") {
            Section s;
            s.kind = Section::RowsBlock;
            s.rows = readRows(c);
            t.body.append(s);
        } else {
            fail(c, "unknown part of <report>: <" + c.name + ">");
        }
    }
    return t;
}

// ---------------------------------------------------------------- data in scope

static bool sameValue(const QVariant& a, const QVariant& b) {
    // Comparing as text lets a key stored as a number in one source match the same key stored as
    // text in the other: 7 matches "7". The price is that the text "1.50" does not match the
    // number 1.5.
    return a.toString() == b.toString();
}

int Context::currentRow(const QString& source) const {
    return currentRow(source, 0);
}

// The innermost frame of the source wins. A source that is not being walked still has a current
// row, the first one its links allow, so a one-row source can be used anywhere without a loop. The
// result is -1 when there is no such row.
int Context::currentRow(const QString& source, int depth) const {
    for (int i = frames.size() - 1; i >= 0; --i)
        if (frames[i].source.compare(source, Qt::CaseInsensitive) == 0) return frames[i].row;
    const QList<int> rows = linkedRows(source, depth);
    return rows.isEmpty() ? -1 : rows.first();
}

// Starts with all the row numbers, counted from 0, and lets each link that applies strike some
// out. If the detail's key reads 1, 2, 1 and the master stands on key 1, rows 0 and 2 remain. An
// unknown or closed source has no rows.
QList<int> Context::linkedRows(const QString& source, int depth) const {
    Dataset* ds = sources.value(source);
    if (!ds || !ds->isOpen()) return {};
    const int n = ds->recordCount();
    QList<int> all;
    for (int i = 0; i < n; ++i)
        all.append(i);
    if (depth > 8) return all; // links that go round in a circle stop here
    for (const Link& l : links) {
        if (l.detail.compare(source, Qt::CaseInsensitive) != 0) continue;
        // A link limits the detail while its master is being walked; elsewhere (a
        // grand total, a summary) the detail's rows are all in scope.
        bool walked = false;
        for (const Frame& f : frames)
            if (f.source.compare(l.master, Qt::CaseInsensitive) == 0) walked = true;
        if (!walked) continue;
        Dataset* master = sources.value(l.master);
        // The master has a frame at this point, since walked is true, so this is the row that
        // frame stands on.
        const int mrow = currentRow(l.master, depth + 1);
        // A master without a current row leaves the detail empty instead of unfiltered.
        if (!master || mrow < 0) return {};
        QList<int> kept;
        // All field pairs of the link have to agree for a row to stay.
        for (int r : all) {
            bool match = true;
            for (const auto& [df, mf] : l.fields)
                if (!sameValue(ds->valueAt(r, df), master->valueAt(mrow, mf))) match = false;
            if (match) kept.append(r);
        }
        // The next link filters what this one kept, so several links on one detail apply together.
        all = kept;
    }
    return all;
}

// Decides what sum() and count() go over. An entry in scopes comes before the rows of a frame, so
// a caller can narrow or widen the totals without moving the current row; with neither, the links
// decide.
QList<int> Context::rowsInScope(const QString& source) const {
    for (int i = scopes.size() - 1; i >= 0; --i)
        if (scopes[i].first.compare(source, Qt::CaseInsensitive) == 0) return scopes[i].second;
    for (int i = frames.size() - 1; i >= 0; --i)
        if (frames[i].source.compare(source, Qt::CaseInsensitive) == 0) return frames[i].rows;
    return linkedRows(source, 0);
}

// An unknown source, a closed one, a missing row and an unknown field all give an invalid value
// and no error. Such a value prints as nothing without a format and counts as 0 in arithmetic.
QVariant Context::fieldValue(const QString& source, const QString& field) const {
    Dataset* ds = sources.value(source);
    if (!ds) {
        // Sources are matched without case, as the fields are.
        for (auto it = sources.begin(); it != sources.end(); ++it)
            if (it.key().compare(source, Qt::CaseInsensitive) == 0) ds = it.value();
    }
    if (!ds || !ds->isOpen()) return {};
    const int row = currentRow(source);
    if (row < 0 || !ds->hasField(field)) return {};
    return ds->valueAt(row, field);
}

// ---------------------------------------------------------------- expressions

namespace {

// value is filled for numbers only; the other kinds carry what they need in text.
struct Token {
    enum Kind { End, Number, String, Name, Op } kind = End;
    QString text;
    double value = 0;
};

// Splits an expression into tokens and closes the list with an End token, which lets the parser
// look ahead without checking the length. A.b>=1.5 becomes Name "A.b", Op ">=", Number 1.5, End. A
// minus is always an operator and never part of a number.
QList<Token> tokenize(const QString& s) {
    QList<Token> out;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c.isDigit() || (c == '.' && i + 1 < s.size() && s[i + 1].isDigit())) {
            int j = i;
            while (j < s.size() && (s[j].isDigit() || s[j] == '.'))
                ++j;
            Token t;
            t.kind = Token::Number;
            t.text = s.mid(i, j - i);
            t.value = t.text.toDouble();
            out.append(t);
            i = j;
        } else if (c == '"' || c == '\'') {
            // There is no escape character: a text runs to the next quote of the same kind, and
            // may contain the other kind.
            int j = i + 1;
            QString text;
            while (j < s.size() && s[j] != c)
                text += s[j++];
            if (j >= s.size()) throw TemplateError("A text in an expression is not closed: " + s);
            out.append({Token::String, text, 0});
            i = j + 1;
        } else if (c.isLetter() || c == '_') {
            int j = i;
            // Dots belong to the name, so Source.field is a single token that primary() splits
            // later.
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == '_' || s[j] == '.'))
                ++j;
            out.append({Token::Name, s.mid(i, j - i), 0});
            i = j;
        } else {
            // The two-character operators have to be tried first, or "<=" would be read as "<"
            // followed by "=".
            static const QStringList two = {"<=", ">=", "<>", "!="};
            const QString pair = s.mid(i, 2);
            if (two.contains(pair)) {
                out.append({Token::Op, pair, 0});
                i += 2;
            } else if (QString("+-*/()=<>,&").contains(c)) {
                out.append({Token::Op, QString(c), 0});
                ++i;
            } else {
                throw TemplateError(QString("Unexpected \"%1\" in the expression: %2").arg(c).arg(s));
            }
        }
    }
    out.append({Token::End, {}, 0});
    return out;
}

// A node of the parsed expression. It holds names and constants but no data, so one tree can be
// evaluated again for every row.
struct Expr {
    enum Kind { Literal, Field, Variable, Unary, Binary, Call } kind = Literal;
    QVariant value;
    QString name; // field: source; variable, operator or function name
    QString field;
    // One for Unary, two for Binary, as many as were written for Call, and none for the other
    // kinds.
    QList<std::shared_ptr<Expr>> args;
};
using ExprPtr = std::shared_ptr<Expr>;

// Recursive descent parser with one method per level of precedence, each calling the next tighter
// one for its operands. From loosest to tightest: or, and, not, comparisons, &, + and -, * and /,
// unary minus. Thus 1 + 2 * 3 gives 7 and 1 + 2 & "x" gives 3x. The loops group from the left, so
// 10 - 4 - 3 is 3.
class Parser {
  public:
    explicit Parser(const QString& text) : text_(text), tokens_(tokenize(text)) {}
    ExprPtr parse() {
        ExprPtr e = orExpr();
        // Without this check an expression such as "1 2" would quietly evaluate to 1.
        if (peek().kind != Token::End) throw TemplateError("Unexpected \"" + peek().text + "\" in: " + text_);
        return e;
    }

  private:
    const Token& peek() const { return tokens_[pos_]; }
    // Only primary() can take the End token, and it throws right afterwards, so pos_ never passes
    // the end of the list while parsing continues.
    Token take() { return tokens_[pos_++]; }
    bool isOp(const QString& op) const { return peek().kind == Token::Op && peek().text == op; }
    // and, or and not are ordinary names to the tokenizer and are recognised here, in upper or
    // lower case. A quoted "and" is a String token and does not match.
    bool isWord(const QString& w) const {
        return peek().kind == Token::Name && peek().text.compare(w, Qt::CaseInsensitive) == 0;
    }
    static ExprPtr binary(const QString& op, ExprPtr a, ExprPtr b) {
        auto e = std::make_shared<Expr>();
        e->kind = Expr::Binary;
        e->name = op;
        e->args = {a, b};
        return e;
    }
    ExprPtr orExpr() {
        ExprPtr e = andExpr();
        while (isWord("or")) {
            take();
            e = binary("or", e, andExpr());
        }
        return e;
    }
    ExprPtr andExpr() {
        ExprPtr e = notExpr();
        while (isWord("and")) {
            take();
            e = binary("and", e, notExpr());
        }
        return e;
    }
    // Sits above the comparisons, so not a = b means not (a = b).
    ExprPtr notExpr() {
        if (isWord("not")) {
            take();
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Unary;
            e->name = "not";
            e->args = {notExpr()};
            return e;
        }
        return compare();
    }
    // A chain is worked from the left: in 3 > 2 > 1 the first part gives true, which then counts
    // as 1, and 1 > 1 is false.
    ExprPtr compare() {
        ExprPtr e = concat();
        static const QStringList ops = {"=", "<>", "!=", "<", ">", "<=", ">="};
        while (peek().kind == Token::Op && ops.contains(peek().text)) {
            const QString op = take().text;
            e = binary(op, e, concat());
        }
        return e;
    }
    ExprPtr concat() {
        ExprPtr e = additive();
        while (isOp("&")) {
            take();
            e = binary("&", e, additive());
        }
        return e;
    }
    ExprPtr additive() {
        ExprPtr e = term();
        while (isOp("+") || isOp("-")) {
            const QString op = take().text;
            e = binary(op, e, term());
        }
        return e;
    }
    ExprPtr term() {
        ExprPtr e = unary();
        while (isOp("*") || isOp("/")) {
            const QString op = take().text;
            e = binary(op, e, unary());
        }
        return e;
    }
    ExprPtr unary() {
        if (isOp("-")) {
            take();
            auto e = std::make_shared<Expr>();
            e->kind = Expr::Unary;
            e->name = "-";
            e->args = {unary()};
            return e;
        }
        return primary();
    }
    // Takes one token and decides by its kind. A new Expr is a Literal already, so numbers and
    // texts only need their value set.
    ExprPtr primary() {
        const Token t = take();
        auto e = std::make_shared<Expr>();
        if (t.kind == Token::Number) {
            e->value = t.value;
            return e;
        }
        if (t.kind == Token::String) {
            e->value = t.text;
            return e;
        }
        if (t.kind == Token::Op && t.text == "(") {
            ExprPtr inner = orExpr();
            if (!isOp(")")) throw TemplateError("A \")\" is missing in: " + text_);
            take();
            return inner;
        }
        if (t.kind == Token::Name) {
            // A name directly followed by a bracket is a call. Its name is lowered, so SUM and sum
            // are the same; whether the function exists, and takes that many values, is found out
            // only when it is evaluated.
            if (isOp("(")) {
                take();
                e->kind = Expr::Call;
                e->name = t.text.toLower();
                if (!isOp(")")) {
                    for (;;) {
                        e->args.append(orExpr());
                        if (isOp(",")) {
                            take();
                            continue;
                        }
                        break;
                    }
                }
                if (!isOp(")")) throw TemplateError("A \")\" is missing in: " + text_);
                take();
                return e;
            }
            // Only the first dot separates: A.b.c is field "b.c" of source A.
            const int dot = t.text.indexOf('.');
            if (dot > 0) {
                e->kind = Expr::Field;
                e->name = t.text.left(dot);
                e->field = t.text.mid(dot + 1);
                return e;
            }
            const QString word = t.text.toLower();
            if (word == "true" || word == "false") {
                e->value = word == "true";
                return e;
            }
            // Unknown names are not refused here, because count(Source) passes a bare source name
            // that reaches the tree as a variable.
            e->kind = Expr::Variable;
            e->name = word;
            return e;
        }
        throw TemplateError("The expression is incomplete: " + text_);
    }

    QString text_;
    QList<Token> tokens_;
    int pos_ = 0;
};

// Returns false only for text that is not a number; null and blank count as 0. In the false case
// out is 0 too, and num() relies on that.
bool asNumber(const QVariant& v, double& out) {
    if (v.isNull() || !v.isValid()) {
        out = 0;
        return true;
    }
    if (v.typeId() == QMetaType::Bool) {
        out = v.toBool() ? 1 : 0;
        return true;
    }
    if (isNumericValue(v)) {
        out = v.toDouble();
        return true;
    }
    bool ok = false;
    out = v.toString().trimmed().toDouble(&ok);
    if (v.toString().trimmed().isEmpty()) {
        out = 0;
        return true;
    }
    return ok;
}

// For arithmetic, where text that is no number simply adds 0.
double num(const QVariant& v) {
    double d = 0;
    asNumber(v, d);
    return d;
}

// Finds the first field in the expression, from left to right. sum(Lines.qty * Lines.price) walks
// Lines; if a second source appears in the product, it is read at its own current row.
QString sourceOf(const ExprPtr& e) {
    if (e->kind == Expr::Field) return e->name;
    for (const ExprPtr& a : e->args) {
        const QString s = sourceOf(a);
        if (!s.isEmpty()) return s;
    }
    return {};
}

QVariant eval(const ExprPtr& e, Context& ctx);
double roundTo(double v, int decimals);

// Sums and counts go over the rows of the source in scope here, each row in turn
// being the current one.
template <typename Fn> void forEachRow(const QString& source, Context& ctx, Fn fn) {
    // Fetched once, before a frame is pushed, so the rows are those in scope for the caller.
    const QList<int> rows = ctx.rowsInScope(source);
    Context::Frame f;
    f.source = source;
    f.rows = rows;
    for (int i = 0; i < rows.size(); ++i) {
        f.row = rows[i];
        // Counts from 1, so the name row inside a sum gives the position within that sum.
        f.index = i + 1;
        ctx.frames.append(f);
        try {
            fn();
        } catch (...) {
            // The frame has to go even when the expression fails, or the caller's context would
            // keep a current row that is no longer being walked.
            ctx.frames.removeLast();
            throw;
        }
        ctx.frames.removeLast();
    }
}

// Gets its arguments as trees, not values: sum() and count() evaluate theirs once per row, and
// if() evaluates only the one it needs.
QVariant call(const ExprPtr& e, Context& ctx) {
    const QString& f = e->name;
    auto need = [&](int n) {
        if (e->args.size() != n) throw TemplateError(QString("%1() takes %2 values").arg(f).arg(n));
    };
    if (f == "sum") {
        need(1);
        const QString source = sourceOf(e->args[0]);
        if (source.isEmpty()) throw TemplateError("sum() needs a field of a source");
        double total = 0;
        // With rows of quantity 2 at 5 and 3 at 10, sum(L.qty * L.price) adds 10 and 30 and gives
        // 40.
        forEachRow(source, ctx, [&] { total += num(eval(e->args[0], ctx)); });
        return total;
    }
    if (f == "count") {
        // count(Source) counts its rows; count(Source.field) the rows where the field has a value.
        need(1);
        const ExprPtr& a = e->args[0];
        QString source = a->kind == Expr::Variable ? a->name : sourceOf(a);
        if (a->kind == Expr::Variable) {
            // The parser lowered the name, while linkedRows() looks it up exactly, so the spelling
            // used in sources is restored first.
            for (auto it = ctx.sources.begin(); it != ctx.sources.end(); ++it)
                if (it.key().compare(source, Qt::CaseInsensitive) == 0) source = it.key();
            return qlonglong(ctx.rowsInScope(source).size());
        }
        qlonglong n = 0;
        forEachRow(source, ctx, [&] {
            const QVariant v = eval(a, ctx);
            // A text of spaces counts as a value here, whereas empty() trims it and calls it
            // empty.
            if (!v.isNull() && !v.toString().isEmpty()) ++n;
        });
        return n;
    }
    if (f == "if") {
        need(3);
        // The branch not chosen is never evaluated, so an error in it does not surface.
        return isTrue(eval(e->args[0], ctx)) ? eval(e->args[1], ctx) : eval(e->args[2], ctx);
    }
    if (f == "round") {
        if (e->args.size() != 1 && e->args.size() != 2) throw TemplateError("round() takes 1 or 2 values");
        const double v = num(eval(e->args[0], ctx));
        // Negative decimals round before the point: round(1234, -2) gives 1200.
        const int d = e->args.size() == 2 ? int(num(eval(e->args[1], ctx))) : 0;
        return roundTo(v, d);
    }
    if (f == "abs") {
        need(1);
        return std::fabs(num(eval(e->args[0], ctx)));
    }
    if (f == "empty") {
        need(1);
        const QVariant v = eval(e->args[0], ctx);
        return v.isNull() || v.toString().trimmed().isEmpty();
    }
    if (f == "upper") {
        need(1);
        return eval(e->args[0], ctx).toString().toUpper();
    }
    if (f == "text") {
        // text(value, format): a value formatted as inside braces.
        need(2);
        return formatValue(eval(e->args[0], ctx), eval(e->args[1], ctx).toString(), ctx.money);
    }
    throw TemplateError("Unknown function " + f + "()");
}

// Arithmetic gives doubles, comparisons and logic give booleans, and fields keep the type their
// dataset returns.
QVariant eval(const ExprPtr& e, Context& ctx) {
    switch (e->kind) {
    case Expr::Literal:
        return e->value;
    case Expr::Field:
        return ctx.fieldValue(e->name, e->field);
    case Expr::Variable:
        if (e->name == "page") return ctx.page;
        if (e->name == "pages") return ctx.pages;
        // The position within the innermost frame, or 0 outside any rows.
        if (e->name == "row") return ctx.frames.isEmpty() ? 0 : ctx.frames.last().index;
        if (e->name == "today") return QDate::currentDate();
        if (e->name == "now") return QDateTime::currentDateTime();
        throw TemplateError("Unknown name " + e->name);
    case Expr::Unary: {
        const QVariant v = eval(e->args[0], ctx);
        if (e->name == "not") return !isTrue(v);
        return -num(v);
    }
    case Expr::Binary: {
        const QString& op = e->name;
        // These two come before both sides are evaluated below, so the right side is skipped when
        // the left one already decides.
        if (op == "and") return isTrue(eval(e->args[0], ctx)) && isTrue(eval(e->args[1], ctx));
        if (op == "or") return isTrue(eval(e->args[0], ctx)) || isTrue(eval(e->args[1], ctx));
        const QVariant a = eval(e->args[0], ctx);
        const QVariant b = eval(e->args[1], ctx);
        // Joins the plain text of the values, not their report format: a date comes out as
        // year-month-day. text(value, format) gives the formatted one.
        if (op == "&") return a.toString() + b.toString();
        if (op == "+") return num(a) + num(b);
        if (op == "-") return num(a) - num(b);
        if (op == "*") return num(a) * num(b);
        // Dividing by zero gives 0, so a ratio over an empty total prints as a number.
        if (op == "/") return num(b) == 0 ? 0.0 : num(a) / num(b);
        // Numbers compare as numbers (a missing value as 0); anything else as text.
        auto numeric = [](const QVariant& v, double& d) {
            if (v.isNull() || !v.isValid()) {
                d = 0;
                return true;
            }
            // Stricter than asNumber(): blank text is no number here and is compared as text. "10"
            // > "9" holds because both read as numbers, while "A10" sorts before "A9" because they
            // do not.
            if (v.typeId() == QMetaType::QString) {
                bool ok = false;
                d = v.toString().trimmed().toDouble(&ok);
                return ok;
            }
            return asNumber(v, d);
        };
        double x = 0, y = 0;
        // Negative, zero or positive, as QString::compare returns it, so the six operators below
        // work the same for numbers and texts.
        int c = 0;
        if (numeric(a, x) && numeric(b, y))
            c = x < y ? -1 : (x > y ? 1 : 0);
        else
            c = QString::compare(a.toString(), b.toString());
        if (op == "=") return c == 0;
        if (op == "<>" || op == "!=") return c != 0;
        if (op == "<") return c < 0;
        if (op == ">") return c > 0;
        if (op == "<=") return c <= 0;
        if (op == ">=") return c >= 0;
        break;
    }
    case Expr::Call:
        return call(e, ctx);
    }
    return {};
}

// Templates repeat the same few expressions on every row: parse each once.
ExprPtr parsed(const QString& text) {
    static QHash<QString, ExprPtr> cache;
    auto it = cache.find(text);
    if (it != cache.end()) return it.value();
    // An expression that cannot be read throws before it is stored, so it fails again at each use.
    ExprPtr e = Parser(text).parse();
    // Clearing drops only the cache's share: a tree still held by a caller lives until that caller
    // lets go.
    if (cache.size() > 4000) cache.clear();
    cache.insert(text, e);
    return e;
}

// Half away from zero on the decimal value people see, as amounts are rounded everywhere.
double roundTo(double v, int decimals) {
    // Passing through 15 digits removes the binary remainder. 1.005 * 100 comes out as
    // 100.49999999999999, which would round to 100; at 15 digits it is 100.5, rounds to 101 and
    // gives 1.01.
    const double factor = std::pow(10.0, decimals);
    const double scaled =
        QString::number(QString::number(v, 'g', 15).toDouble() * factor, 'g', 15).toDouble();
    const double r = std::round(scaled) / factor;
    // A small negative amount rounds to minus zero, which would print as "-0"; this returns plain
    // zero.
    return r == 0 ? 0.0 : r;
}

QString moneyText(double v, const Money& money) {
    return TFrmFunciones::currencyText(v, money.currency, money.position, money.locale);
}

} // namespace

QVariant evaluate(const QString& expression, Context& context) {
    return eval(parsed(expression), context);
}

// Values that read as numbers are true unless 0, and blank text reads as 0. Of the other texts
// only N, NO and FALSE, in upper or lower case, are false.
bool isTrue(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    double d = 0;
    if (asNumber(v, d)) return d != 0;
    const QString s = v.toString().trimmed().toUpper();
    return !s.isEmpty() && s != "N" && s != "NO" && s != "FALSE";
}

// A format is a kind and an optional argument, split at the first colon only, so time:HH:mm keeps
// HH:mm whole. The kind ignores case; the argument is used as written.
QString formatValue(const QVariant& value, const QString& format, const Money& money) {
    const QString f = format.trimmed();
    const QString kind = f.section(':', 0, 0).toLower();
    const QString arg = f.section(':', 1);
    if (kind.isEmpty()) {
        if (value.isNull()) return {};
        if (value.typeId() == QMetaType::QDate) return value.toDate().toString("dd/MM/yyyy");
        if (value.typeId() == QMetaType::QTime) return value.toTime().toString("HH:mm");
        if (value.typeId() == QMetaType::QDateTime) return value.toDateTime().toString("dd/MM/yyyy HH:mm");
        // Fifteen digits hide the binary remainder: 0.1 + 0.2 prints as 0.3, with the decimal sign
        // of the report's language.
        if (value.typeId() == QMetaType::Double) return money.locale.toString(value.toDouble(), 'g', 15);
        if (value.typeId() == QMetaType::Bool) return value.toBool() ? "1" : "0";
        return value.toString();
    }
    // A missing value prints as a zero amount unless the format is money:blank.
    if (kind == "money") return value.isNull() && arg == "blank" ? QString() : moneyText(num(value), money);
    if (kind == "num") {
        const int d = arg.isEmpty() ? 2 : arg.toInt();
        // Rounded before formatting, because formatting alone would turn 1.005 into 1.00 instead
        // of 1.01.
        return money.locale.toString(roundTo(num(value), d), 'f', d);
    }
    if (kind == "int") return money.locale.toString(qlonglong(std::llround(num(value))));
    if (kind == "qty") {
        // Quantities without needless decimals: 2, 1,5, 0,25.
        double v = num(value);
        // Starts from three decimals and cuts the zeros, then the bare decimal sign: 1.500 becomes
        // 1.5 and 2.000 becomes 2. Comparing with 0 first turns minus zero into plain zero.
        QString s = money.locale.toString(v == 0 ? 0.0 : v, 'f', 3);
        const QString point = money.locale.decimalPoint();
        if (s.contains(point)) {
            while (s.endsWith('0'))
                s.chop(1);
            if (s.endsWith(point)) s.chop(point.size());
        }
        return s;
    }
    if (kind == "pct") {
        double v = num(value);
        // The value is taken as a percentage already: 21 prints as 21 %, and 0.21 as 0.21 %.
        return money.locale.toString(v, 'g', 6) + " %";
    }
    if (kind == "date") {
        QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        // For a value that does not convert directly, the first ten characters are tried, which
        // covers a text holding date and time. If that fails as well, nothing is printed.
        if (!d.isValid()) d = QDate::fromString(value.toString().left(10), "yyyy-MM-dd");
        return d.isValid() ? money.locale.toString(d, arg.isEmpty() ? "dd/MM/yyyy" : arg) : QString();
    }
    if (kind == "time") {
        QTime t = value.typeId() == QMetaType::QDateTime ? value.toDateTime().time() : value.toTime();
        if (!t.isValid()) t = QTime::fromString(value.toString(), "HH:mm:ss");
        return t.isValid() ? money.locale.toString(t, arg.isEmpty() ? "HH:mm" : arg) : QString();
    }
    if (kind == "upper") return value.toString().toUpper();
    // pad:6 turns 42 into 000042; a longer text is not shortened.
    if (kind == "pad") return value.toString().rightJustified(arg.toInt(), '0');
    throw TemplateError("Unknown format: " + format);
}

// Goes through the text once, copying what is outside braces. "{{x}} {1+1|int}" gives "{x} 2":
// doubled braces become single ones, and the expression 1+1 is evaluated and formatted as int.
QString expandText(const QString& text, Context& context) {
    QString out;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        if (c == '}' && i + 1 < text.size() && text[i + 1] == '}') {
            out += '}';
            i += 2;
            continue;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        // Find the closing brace outside quoted texts.
        int j = i + 1;
        // Set while inside a quoted text, where "}" and "|" are ordinary characters; only the same
        // quote character ends it.
        QChar quote;
        int bar = -1;
        for (; j < text.size(); ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote) quote = QChar();
            } else if (d == '"' || d == '\'') {
                quote = d;
            } else if (d == '|') {
                // If several bars stand outside quotes, the last one separates expression and
                // format.
                bar = j;
            } else if (d == '}') {
                break;
            }
        }
        if (j >= text.size()) throw TemplateError("A \"}\" is missing in: " + text);
        const QString expr = bar > 0 ? text.mid(i + 1, bar - i - 1) : text.mid(i + 1, j - i - 1);
        const QString format = bar > 0 ? text.mid(bar + 1, j - bar - 1) : QString();
        out += formatValue(evaluate(expr, context), format, context.money);
        // Continues after the closing brace, so braces that come from the data are printed as they
        // are and not expanded again.
        i = j + 1;
    }
    return out;
}

} // namespace report
