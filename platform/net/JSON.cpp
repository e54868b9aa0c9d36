/*
 * Turns JSON text into a tree of ValorJSON values by recursive descent. LeerJSON clears
 * gErroresJSON and hands the outermost object or array to its reader; the object and array readers
 * take their members through LeerValorJSON, which calls them back for nested brackets. The readers
 * share one 1-based position, moved past what was taken, and append their problems to
 * gErroresJSON. An error raised while a value is read ends the object or array around it, which
 * keeps what it already holds. Nesting past the limit is passed up to LeerJSON instead and leaves
 * no value.
 */
#include "platform/net/JSON.h"

#include "platform/net/cStringBuilder.h"
#include "platform/vb/ErrorVB.h"

namespace {

constexpr int kProfundidadMaxima = 512; // nesting past this is refused, not recursed into

const QString kCrLf = QStringLiteral("\r\n");

// 1-based character at pos; a NUL stands for "past the end".
inline QChar at(const QString &t, qsizetype pos)
{
    return pos >= 1 && pos <= t.size() ? t[pos - 1] : QChar();
}

// The text itself may hold a NUL, so the character from at() cannot prove the end; the loops ask
// here.
inline bool fin(const QString &t, qsizetype pos) { return pos > t.size(); }

// These three cut the context quoted in the error messages; pos is 1-based, hence the minus one.
QString resto(const QString &t, qsizetype pos) { return t.mid(pos - 1); }
QString siguientes20(const QString &t, qsizetype pos) { return t.mid(pos - 1, 20); }
QString ultimos20(const QString &t) { return t.right(20); }

// Nesting past the limit ends the whole parse: the readers above do not
// record it and carry on (each would rebuild the nesting from the next
// bracket, once per bracket), LeerJSON gives no value.
class ProfundidadExcedida : public vb::ErrorVB {
public:
    // Error 28 as the runtime's own stack overflow; the text is the operator's.
    ProfundidadExcedida()
        : vb::ErrorVB(28, QStringLiteral("JSON anidado a más de %1 niveles de objetos o listas").arg(kProfundidadMaxima))
    {
    }
};

// Counts the objects and arrays open on this thread; each bracket reader holds one as a local, so
// leaving by return or by exception takes the level off again. Objects and arrays share the count:
// the 512th level is read, the 513th raises.
struct Profundidad {
    static inline thread_local int actual = 0;
    Profundidad()
    {
        if (++actual > kProfundidadMaxima) {
            // A constructor that throws gets no destructor call, so the level is taken back here;
            // otherwise the count would stay one too high for later parses on the thread.
            --actual;
            throw ProfundidadExcedida();
        }
    }
    ~Profundidad() { --actual; }
};

// Only decides where a number stops. The order of the characters is checked by convertirNumero:
// "1-2" passes here whole and is refused there.
bool esCaracterNumero(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('-') ||
           c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E');
}

[[noreturn]] void noConvierte()
{
    throw vb::ErrorVB(vb::err::TypeMismatch, QStringLiteral("Type mismatch"));
}

// Sign, digits with an optional point, optional exponent; the same under any
// regional settings.
DecimalVB convertirNumero(QStringView s)
{
    // The digits are gathered without their point, whose place is kept as a count and then shifted
    // by the exponent. The number is rebuilt as plain text without an exponent for
    // DecimalVB::FromText.
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool neg = false;
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        neg = s[i++] == QLatin1Char('-');
    QString digitos;
    qsizetype puntoEn = -1; // digits before the point
    for (; i < n; ++i) {
        const QChar c = s[i];
        // isDigit also accepts the digits of other scripts; the second test keeps to 0-9.
        if (c.isDigit() && c.unicode() < 128) {
            digitos += c;
        } else if (c == QLatin1Char('.') && puntoEn < 0) {
            puntoEn = digitos.size();
        } else {
            break;
        }
    }
    // Catches the empty text, a lone sign and a lone point. The empty text is what LeerNumeroJSON
    // passes when a value starts with a character that no reader knows.
    if (digitos.isEmpty())
        noConvierte();
    if (puntoEn < 0)
        puntoEn = digitos.size();
    qint64 exponente = 0;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        bool negExp = false;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            negExp = s[i++] == QLatin1Char('-');
        const qsizetype inicio = i;
        for (; i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9'; ++i) {
            // Further digits are checked but not added, so the exponent stays below a million
            // however long it is written and cannot overflow.
            if (exponente < 100000)
                exponente = exponente * 10 + (s[i].unicode() - '0');
        }
        // An exponent needs at least one digit: "1e" and "1e+" are refused.
        if (i == inicio)
            noConvierte();
        if (negExp)
            exponente = -exponente;
    }
    // Anything left over, such as a second point or a sign in the middle, makes the whole text no
    // number.
    if (i != n)
        noConvierte();

    // Leading zeros do not count towards the size of the number.
    qsizetype primero = 0;
    while (primero < digitos.size() && digitos[primero] == QLatin1Char('0'))
        ++primero;
    // Zero is settled before the range tests: "0e50" would otherwise count as 50 digits before the
    // point and raise Overflow.
    if (primero == digitos.size())
        return DecimalVB();
    qint64 punto = qint64(puntoEn) + exponente; // digits before the point after the shift
    // Counts the digits before the point from the first one that is not zero. "1e28" gives 29 and
    // goes on to FromText; "1e29" gives 30 and raises. "0001e28" has punto 32 less 3 leading
    // zeros, so 29 again.
    if (punto - primero > 29)
        throw vb::ErrorVB(vb::err::Overflow, QStringLiteral("Overflow"));
    // Also bounds the padding below to 64 zeros; "1e-100" has punto -99 and ends here.
    if (punto < -64) // far below the smallest step of the type
        return DecimalVB();
    QString texto;
    if (punto <= 0) {
        // The point falls before all the digits: "12.5e-3" has digits 125 and punto 2 - 3 = -1,
        // which gives 0.0125.
        texto = QStringLiteral("0.") + QString(qsizetype(-punto), QLatin1Char('0')) + digitos;
    } else if (punto >= digitos.size()) {
        // The point falls after all the digits: "1.5e3" has digits 15 and punto 4, so two zeros
        // are added to give 1500.
        texto = digitos + QString(qsizetype(punto - digitos.size()), QLatin1Char('0'));
    } else {
        // The point falls among the digits: "1.25e1" has digits 125 and punto 2, which gives 12.5.
        texto = digitos.left(qsizetype(punto)) + QLatin1Char('.') + digitos.mid(qsizetype(punto));
    }
    if (neg)
        texto.prepend(QLatin1Char('-'));
    DecimalVB d;
    if (!DecimalVB::FromText(texto, d))
        noConvierte();
    return d;
}

} // namespace

// ---- the value tree ----

qsizetype DiccionarioJSON::Buscar(const QString &clave) const
{
    // The hash is filled only once the object has kIndiceDesde members, so an empty one means the
    // keys must be walked. Both ways give the position in claves_, or -1.
    if (!indice_.isEmpty())
        return indice_.value(clave, -1);
    for (qsizetype i = 0; i < claves_.size(); ++i)
        if (claves_[i] == clave)
            return i;
    return -1;
}

void DiccionarioJSON::Add(const QString &clave, ValorJSON valor)
{
    // Checked before anything changes, so a refused key leaves the object as it was.
    if (Buscar(clave) >= 0)
        throw vb::ErrorVB(457, QStringLiteral("This key is already associated with an element of this collection"));
    // claves_ and valores_ run in parallel: the same position holds a key and its value. Both must
    // grow together, since Item uses the position found in one to read the other.
    claves_.append(clave);
    valores_.append(std::move(valor));
    // The 16th member puts all the keys so far into the hash; from then on each new key must be
    // added singly, or Buscar would miss it. The 17th is stored with position 16.
    if (claves_.size() == kIndiceDesde) {
        indice_.reserve(kIndiceDesde * 2);
        for (qsizetype i = 0; i < claves_.size(); ++i)
            indice_.insert(claves_[i], i);
    } else if (claves_.size() > kIndiceDesde) {
        indice_.insert(clave, claves_.size() - 1);
    }
}

ValorJSON DiccionarioJSON::Item(const QString &clave) const
{
    const qsizetype i = Buscar(clave);
    return i < 0 ? ValorJSON::Vacio() : valores_[i];
}

void ColeccionJSON::Add(ValorJSON valor) { items_.append(std::move(valor)); }

ValorJSON ColeccionJSON::Item(qsizetype indice) const
{
    if (indice < 1 || indice > items_.size())
        throw vb::ErrorVB(vb::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return items_[indice - 1];
}

// A default ValorJSON is Nada, so each of these makers must set the tag as well as its field; the
// accessors return their field without looking at the tag.
ValorJSON ValorJSON::Vacio()
{
    ValorJSON v;
    v.tipo_ = Tipo::Vacio;
    return v;
}
ValorJSON ValorJSON::Nulo()
{
    ValorJSON v;
    v.tipo_ = Tipo::Nulo;
    return v;
}
ValorJSON ValorJSON::Booleano(bool b)
{
    ValorJSON v;
    v.tipo_ = Tipo::Booleano;
    v.bool_ = b;
    return v;
}
ValorJSON ValorJSON::Numero(const DecimalVB &d)
{
    ValorJSON v;
    v.tipo_ = Tipo::Numero;
    v.numero_ = d;
    return v;
}
ValorJSON ValorJSON::Texto(const QString &s)
{
    ValorJSON v;
    v.tipo_ = Tipo::Texto;
    v.texto_ = s;
    return v;
}
// Copies of the value point to the same dictionary, so a member added through one copy is seen
// through the others. Arreglo does the same with its list.
ValorJSON ValorJSON::Objeto(std::shared_ptr<DiccionarioJSON> d)
{
    ValorJSON v;
    v.tipo_ = Tipo::Objeto;
    v.objeto_ = std::move(d);
    return v;
}
ValorJSON ValorJSON::Arreglo(std::shared_ptr<ColeccionJSON> c)
{
    ValorJSON v;
    v.tipo_ = Tipo::Arreglo;
    v.arreglo_ = std::move(c);
    return v;
}

QString ValorJSON::ComoTexto() const
{
    switch (tipo_) {
    case Tipo::Texto:
        return texto_;
    case Tipo::Numero:
        return numero_.ToText();
    case Tipo::Booleano:
        return bool_ ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString();
    }
}

// ---- the readers ----

namespace json {

QString gErroresJSON;

// Moves pos to the first character that is neither blank nor part of a comment, or past the end.
// Parentheses count as blanks. The flags are local, so each call starts outside any comment.
void SaltarBlancosJSON(const QString &t, qsizetype &pos)
{
    bool p = false; // a "/" or "*" was just passed
    bool c = false; // inside a comment
    bool b = false; // the comment is a block comment
    while (!fin(t, pos)) {
        const QChar ch = at(t, pos);
        switch (ch.unicode()) {
        case '\r':
        case '\n':
            // A line end closes a line comment and forgets a pending "/" or "*", but a block
            // comment goes on over it.
            if (!b) {
                p = false;
                c = false;
            }
            break;
        case '\t':
        case ' ':
        case '(':
        case ')':
            break;
        case '/':
            if (!b) {
                // The second "/" opens a line comment; the first has only set p.
                if (p) {
                    p = false;
                    c = true;
                } else {
                    p = true;
                    c = false;
                }
            } else if (p) {
                p = b = c = false;
            }
            break;
        case '*':
            if (p) {
                p = false;
                c = true;
                b = true;
            } else {
                p = true;
            }
            break;
        default:
            // pos stays on this character, for the caller to look at.
            if (!c)
                return;
            break;
        }
        ++pos;
    }
}

ValorJSON LeerJSON(const QString &texto)
{
    // Only here is the list emptied; a reader called directly adds to what is already there.
    gErroresJSON.clear();
    qsizetype pos = 1;
    try {
        SaltarBlancosJSON(texto, pos);
        const QChar ch = at(texto, pos);
        if (ch == QLatin1Char('{'))
            return ValorJSON::Objeto(LeerObjetoJSON(texto, pos));
        if (ch == QLatin1Char('['))
            return ValorJSON::Arreglo(LeerArregloJSON(texto, pos));
        gErroresJSON = QStringLiteral("Invalid JSON");
    } catch (const ProfundidadExcedida &e) {
        // Added after the problems recorded before it. The part of the tree already built is
        // dropped.
        gErroresJSON += e.Description() + kCrLf;
    } catch (const vb::ErrorVB &) {
        // Errors past the members' own handling leave no value.
    }
    return ValorJSON();
}

// Leaves pos after the closing brace. If there is no opening brace it records the problem, leaves
// pos on the character found and returns an empty object, never a null pointer.
std::shared_ptr<DiccionarioJSON> LeerObjetoJSON(const QString &t, qsizetype &pos)
{
    auto dic = std::make_shared<DiccionarioJSON>();
    SaltarBlancosJSON(t, pos);
    if (at(t, pos) != QLatin1Char('{') || fin(t, pos)) {
        gErroresJSON += QStringLiteral("Invalid Object at position ") + QString::number(pos) + QStringLiteral(" : ") +
                        resto(t, pos) + kCrLf;
        return dic;
    }
    // Taken after the bracket is confirmed, so only real nesting counts, and held until the return
    // so that the members' readers run inside this level.
    Profundidad guarda;
    ++pos;
    for (;;) {
        SaltarBlancosJSON(t, pos);
        if (fin(t, pos)) {
            gErroresJSON += QStringLiteral("Missing '}': ") + ultimos20(t) + kCrLf;
            return dic;
        }
        const QChar ch = at(t, pos);
        if (ch == QLatin1Char('}')) {
            ++pos;
            return dic;
        }
        // The comma is skipped if present and not asked for, so {"a":1 "b":2} gives both members.
        if (ch == QLatin1Char(',')) {
            ++pos;
            SaltarBlancosJSON(t, pos);
        }
        // Unless the text has ended, the key reader takes at least one character, so this loop
        // moves on even when a value does not.
        const QString clave = LeerClaveJSON(t, pos);
        try {
            // The value is read before Add looks at the key. With {"a":1,"a":2} the second value
            // has been read when 457 is raised; the object keeps a = 1 and ends there.
            dic->Add(clave, LeerValorJSON(t, pos));
        } catch (const ProfundidadExcedida &) {
            // Must come before the ErrorVB handler: ProfundidadExcedida derives from it and would
            // be recorded here as an ordinary bad member.
            throw;
        } catch (const vb::ErrorVB &e) {
            gErroresJSON += e.Description() + QStringLiteral(": ") + clave + kCrLf;
            return dic;
        }
    }
}

std::shared_ptr<ColeccionJSON> LeerArregloJSON(const QString &t, qsizetype &pos)
{
    auto col = std::make_shared<ColeccionJSON>();
    SaltarBlancosJSON(t, pos);
    if (at(t, pos) != QLatin1Char('[') || fin(t, pos)) {
        gErroresJSON += QStringLiteral("Invalid Array at position ") + QString::number(pos) + QStringLiteral(" : ") +
                        siguientes20(t, pos) + kCrLf;
        return col;
    }
    Profundidad guarda;
    ++pos;
    for (;;) {
        SaltarBlancosJSON(t, pos);
        if (fin(t, pos)) {
            gErroresJSON += QStringLiteral("Missing ']': ") + ultimos20(t) + kCrLf;
            return col;
        }
        const QChar ch = at(t, pos);
        if (ch == QLatin1Char(']')) {
            ++pos;
            return col;
        }
        if (ch == QLatin1Char(',')) {
            ++pos;
            SaltarBlancosJSON(t, pos);
        }
        // Taken after the comma, so a comma alone does not count as progress. In [1,tx] the
        // boolean reader records a problem and returns False without moving; the list ends as 1
        // and False.
        const qsizetype antes = pos;
        try {
            col->Add(LeerValorJSON(t, pos));
        } catch (const ProfundidadExcedida &) {
            throw;
        } catch (const vb::ErrorVB &e) {
            gErroresJSON += e.Description() + QStringLiteral(": ") + siguientes20(t, pos) + kCrLf;
            return col;
        }
        // An element that did not move the position (an invalid literal)
        // ends the array, so that no input loops.
        if (pos == antes)
            return col;
    }
}

// The first character alone chooses the reader. Whatever is not listed goes to the number reader,
// which raises if no number starts there; at the end of the text it gives the empty value.
ValorJSON LeerValorJSON(const QString &t, qsizetype &pos)
{
    SaltarBlancosJSON(t, pos);
    switch (at(t, pos).unicode()) {
    case '{':
        return ValorJSON::Objeto(LeerObjetoJSON(t, pos));
    case '[':
        return ValorJSON::Arreglo(LeerArregloJSON(t, pos));
    case '"':
    case '\'':
        return ValorJSON::Texto(LeerCadenaJSON(t, pos));
    case 't':
    case 'f':
        return ValorJSON::Booleano(LeerBooleanoJSON(t, pos));
    case 'n':
        return LeerNuloJSON(t, pos);
    default:
        return LeerNumeroJSON(t, pos);
    }
}

QString LeerCadenaJSON(const QString &t, qsizetype &pos)
{
    SaltarBlancosJSON(t, pos);
    // The string ends at the same quote that opened it; the other kind is ordinary text inside.
    const QChar cierre = at(t, pos);
    ++pos;
    // Runs of ordinary characters are taken whole; a string without escapes
    // (nearly every one) is a plain copy of its run.
    const QChar *datos = t.constData();
    const qsizetype n = t.size();
    // Gives the 1-based position of the first closing quote or backslash from desde on, or n + 1
    // if there is none.
    auto finDeTramo = [&](qsizetype desde) {
        qsizetype i = desde;
        while (i <= n && datos[i - 1] != cierre && datos[i - 1] != QLatin1Char('\\'))
            ++i;
        return i;
    };
    {
        const qsizetype hasta = finDeTramo(pos);
        // No escape before the end of the string. For "ab" at position 1, pos is 2 and hasta 4:
        // two characters are copied and pos becomes 5. A string that is never closed gives the
        // rest of the text.
        if (hasta > n || datos[hasta - 1] == cierre) {
            const QString texto = t.mid(pos - 1, hasta - pos);
            pos = hasta > n ? hasta : hasta + 1;
            return texto;
        }
    }
    // A backslash was met. pos has not moved, so the loop reads the string again from its first
    // character.
    cStringBuilder sb;
    while (!fin(t, pos)) {
        const QChar ch = at(t, pos);
        if (ch == cierre) {
            ++pos;
            break;
        }
        if (ch != QLatin1Char('\\')) {
            const qsizetype hasta = finDeTramo(pos);
            sb.Append(QStringView(t).mid(pos - 1, hasta - pos));
            pos = hasta;
            continue;
        }
        ++pos; // past the backslash
        if (fin(t, pos))
            break;
        const QChar e = at(t, pos);
        switch (e.unicode()) {
        case '"':
        case '\\':
        case '/':
        case '\'':
            sb.Append(e);
            ++pos;
            break;
        case 'b':
            sb.Append(QChar(8));
            ++pos;
            break;
        case 'f':
            sb.Append(QChar(12));
            ++pos;
            break;
        case 'n':
            sb.Append(QChar(10));
            ++pos;
            break;
        case 'r':
            sb.Append(QChar(13));
            ++pos;
            break;
        case 't':
            sb.Append(QChar(9));
            ++pos;
            break;
        case 'u': {
            // The next four characters whatever they are; their leading
            // hexadecimal digits give the code unit.
            const QString cuatro = t.mid(pos, 4);
            char16_t valor = 0;
            for (const QChar h : cuatro) {
                const int d = h.unicode() < 128 ? QChar::fromLatin1(char(h.unicode())).digitValue() : -1;
                int v = -1;
                if (d >= 0)
                    v = d;
                else if (h >= QLatin1Char('a') && h <= QLatin1Char('f'))
                    v = h.unicode() - 'a' + 10;
                else if (h >= QLatin1Char('A') && h <= QLatin1Char('F'))
                    v = h.unicode() - 'A' + 10;
                if (v < 0)
                    break;
                // Each digit shifts the earlier ones up by 16: 00E9 gives 14 * 16 + 9 = 233. One
                // escape gives one UTF-16 unit, so a character outside the basic plane comes from
                // two escapes in a row.
                valor = char16_t(valor * 16 + v);
            }
            sb.Append(QChar(valor));
            pos += 5;
            break;
        }
        default:
            // The backslash is dropped; the character is read as an ordinary one.
            break;
        }
    }
    return sb.toString();
}

// Takes the longest run of number characters and converts it when another character follows. As
// the outermost value is an object or array, a complete text has at least a closing bracket after
// each number.
ValorJSON LeerNumeroJSON(const QString &t, qsizetype &pos)
{
    SaltarBlancosJSON(t, pos);
    const qsizetype inicio = pos;
    while (!fin(t, pos)) {
        if (!esCaracterNumero(at(t, pos)))
            return ValorJSON::Numero(convertirNumero(QStringView(t).mid(inicio - 1, pos - inicio)));
        ++pos;
    }
    return ValorJSON::Vacio(); // the text ended inside the number
}

// The word must match in lower case. Otherwise the problem is recorded, the answer is False and
// pos does not move, which the array reader relies on to stop.
bool LeerBooleanoJSON(const QString &t, qsizetype &pos)
{
    SaltarBlancosJSON(t, pos);
    if (QStringView(t).mid(pos - 1, 4) == QLatin1String("true")) {
        pos += 4;
        return true;
    }
    if (QStringView(t).mid(pos - 1, 5) == QLatin1String("false")) {
        pos += 5;
        return false;
    }
    gErroresJSON += QStringLiteral("Invalid Boolean at position ") + QString::number(pos) + QStringLiteral(" : ") +
                    resto(t, pos) + kCrLf;
    return false;
}

ValorJSON LeerNuloJSON(const QString &t, qsizetype &pos)
{
    SaltarBlancosJSON(t, pos);
    if (QStringView(t).mid(pos - 1, 4) == QLatin1String("null")) {
        pos += 4;
        return ValorJSON::Nulo();
    }
    gErroresJSON += QStringLiteral("Invalid null value at position ") + QString::number(pos) + QStringLiteral(" : ") +
                    resto(t, pos) + kCrLf;
    return ValorJSON::Vacio();
}

// Returns the key with pos after its colon. If a closing quote is not followed by a colon, the
// problem is recorded, the key is returned as read and pos stays where the colon was expected.
QString LeerClaveJSON(const QString &t, qsizetype &pos)
{
    QString clave;
    bool d = false;
    bool s = false;
    SaltarBlancosJSON(t, pos);
    // The usual key: quoted, holding no blank, colon or other quote. Taken
    // whole, with the same ending as the character loop below gives it.
    if (const QChar q = at(t, pos); q == QLatin1Char('"') || q == QLatin1Char('\'')) {
        const QChar otra = q == QLatin1Char('"') ? QLatin1Char('\'') : QLatin1Char('"');
        qsizetype i = pos + 1;
        // Stops at whatever the loop below treats specially: blanks, which it leaves out of the
        // key, colons and either quote. Unless it stopped at the closing quote, pos is unchanged
        // and that loop reads the key from the start.
        for (; i <= t.size(); ++i) {
            const QChar ch = t[i - 1];
            if (ch == q || ch == otra || ch == QLatin1Char(':') || ch == QLatin1Char(' ') || ch == QLatin1Char('\t') ||
                ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
                break;
        }
        if (i <= t.size() && t[i - 1] == q) {
            // For {"id":7} the quote is at pos 2 and i stops at 5, so two characters are taken
            // from index 2; pos goes to 6, the colon, and then to 7.
            clave = t.mid(pos, i - pos - 1);
            pos = i + 1;
            SaltarBlancosJSON(t, pos);
            if (at(t, pos) != QLatin1Char(':') || fin(t, pos)) {
                gErroresJSON += QStringLiteral("Invalid Key at position ") + QString::number(pos) +
                                QStringLiteral(" : ") + clave + kCrLf;
                return clave;
            }
            ++pos;
            return clave;
        }
    }
    while (!fin(t, pos)) {
        const QChar ch = at(t, pos);
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            ++pos;
            // d and s tell whether a double or a single quote is open; each quote flips its own
            // flag.
            bool &flag = ch == QLatin1Char('"') ? d : s;
            flag = !flag;
            if (flag)
                continue;
            SaltarBlancosJSON(t, pos);
            if (at(t, pos) != QLatin1Char(':') || fin(t, pos)) {
                gErroresJSON += QStringLiteral("Invalid Key at position ") + QString::number(pos) +
                                QStringLiteral(" : ") + clave + kCrLf;
                return clave;
            }
            continue;
        }
        if (ch == QLatin1Char(':')) {
            ++pos;
            // Outside quotes a colon ends the key; inside them it belongs to the key.
            if (!d && !s)
                return clave;
            clave += ch;
            continue;
        }
        if (ch != QLatin1Char('\r') && ch != QLatin1Char('\n') && ch != QLatin1Char('\t') && ch != QLatin1Char(' '))
            clave += ch;
        ++pos;
    }
    return clave;
}

} // namespace json
