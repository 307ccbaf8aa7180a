/*
 * Writes a survey's field and value pairs as one flat JSON object and reads them back. Writing
 * goes from the list through the string escaper into a UTF-8 buffer. Reading goes through a
 * forward-only cursor, PairReader, which both the full decoding and the single-field search pull
 * pair by pair until it returns false. What was read before a fault is kept. The file also folds
 * headings into a form that can be compared.
 */
#include "group_values.h"

#include <QChar>

using namespace Qt::StringLiterals;

namespace GroupData {

QString missingValue()
{
    return u"(sin dato)"_s;
}

// The first entry with that name wins. The pointer leads into the list passed in, so it is valid
// only while that list lives unchanged; a null pointer means the field is absent, which differs
// from an empty value.
const QString *find(const GroupValues &values, const QString &field)
{
    for (const GroupValue &entry : values) {
        if (entry.field == field) {
            return &entry.value;
        }
    }
    return nullptr;
}

namespace {

// Writes one code point as one to four UTF-8 bytes: a lead byte with the top bits, then six bits
// per following byte. For ñ (0xF1) that is 0xC0 | 3 = 0xC3 and 0x80 | 0x31 = 0xB1.
void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

namespace detail {

// The one shape stored here: {"name":"value",...}.
PairReader::PairReader(std::string_view text)
    : m_text(text)
{
    // Without an opening brace m_open stays false and the first call to next already ends the
    // reading.
    m_open = skipSpace() && take('{');
}

// The end of the object and a fault both give false, so callers can't tell them apart and must use
// the two texts only after true.
bool PairReader::next(std::string &name, std::string &value)
{
    // skipSpace returns true only when a character is left, which makes the index that follows
    // valid.
    if (!m_open || !skipSpace() || m_text[m_at] == '}') {
        return false;
    }
    // Each pair after the first needs a comma before it. A comma with no pair behind it fails in
    // the next step, where a quote is expected.
    if (m_pairs > 0 && !take(',')) {
        return false;
    }
    if (!skipSpace() || !string(name) || !skipSpace() || !take(':') || !skipSpace() || !string(value)) {
        return false;
    }
    ++m_pairs;
    return true;
}

bool PairReader::skipSpace()
{
    while (m_at < m_text.size()
           && (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\t' || m_text[m_at] == '\r')) {
        ++m_at;
    }
    return m_at < m_text.size();
}

bool PairReader::take(char c)
{
    if (m_at < m_text.size() && m_text[m_at] == c) {
        ++m_at;
        return true;
    }
    return false;
}

// Reads four hexadecimal digits of either case, most significant first: "00e9" gives 0xE9. The
// length is checked once, before the loop moves the cursor.
bool PairReader::hex4(char32_t &code)
{
    if (m_at + 4 > m_text.size()) {
        return false;
    }
    code = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = m_text[m_at++];
        code <<= 4;
        if (c >= '0' && c <= '9') {
            code |= char32_t(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            code |= char32_t(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            code |= char32_t(c - 'A' + 10);
        } else {
            return false;
        }
    }
    return true;
}

// Reads a quoted string and undoes its escapes. It gives true only at the closing quote; text that
// ends earlier is a fault, though out may already hold part of it.
bool PairReader::string(std::string &out)
{
    out.clear();
    if (!take('"')) {
        return false;
    }
    while (m_at < m_text.size()) {
        // Runs of plain bytes are copied at once.
        const size_t start = m_at;
        while (m_at < m_text.size() && m_text[m_at] != '"' && m_text[m_at] != '\\') {
            ++m_at;
        }
        out.append(m_text.substr(start, m_at - start));
        if (m_at >= m_text.size()) {
            return false;
        }
        // The run above stopped at a quote or a backslash, so whatever is not the closing quote
        // here starts an escape.
        if (m_text[m_at++] == '"') {
            return true;
        }
        if (m_at >= m_text.size()) {
            return false;
        }
        const char escape = m_text[m_at++];
        switch (escape) {
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case 'b':
            out.push_back('\b');
            break;
        case 'f':
            out.push_back('\f');
            break;
        case 'u': {
            char32_t code = 0;
            if (!hex4(code)) {
                return false;
            }
            if (code >= 0xD800 && code < 0xDC00 && m_at + 6 <= m_text.size() && m_text[m_at] == '\\'
                && m_text[m_at + 1] == 'u') {
                m_at += 2;
                char32_t low = 0;
                if (!hex4(low) || low < 0xDC00 || low >= 0xE000) {
                    return false;
                }
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xD800 && code < 0xE000) {
                // Half a pair on its own has no valid UTF-8 form, so the replacement character
                // takes its place.
                code = 0xFFFD;
            }
            appendUtf8(out, code);
            break;
        }
        default:
            // Covers the escaped quote, backslash and slash, which stand for themselves; an
            // unknown escape is kept as its letter.
            out.push_back(escape);
        }
    }
    return false;
}

} // namespace detail

void appendJsonString(std::string &out, std::string_view utf8)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : utf8) {
        // Where char is signed, the bytes of accented letters are negative and would pass the test
        // for control characters below.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte < 0x20) {
            out.append("\\u00");
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0xF]);
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

void appendEncoded(std::string &out, const GroupValues &values)
{
    out.push_back('{');
    bool first = true;
    for (const GroupValue &entry : values) {
        if (!first) {
            out.push_back(',');
        }
        first = false;
        appendJsonString(out, entry.field.toStdString());
        out.push_back(':');
        appendJsonString(out, entry.value.toStdString());
    }
    out.push_back('}');
}

std::string encode(const GroupValues &values)
{
    std::string out;
    appendEncoded(out, values);
    return out;
}

// Repeated names are all kept, in stored order; find then answers with the first of them.
GroupValues decode(std::string_view stored)
{
    GroupValues values;
    forEachEncoded(stored, [&values](const std::string &name, const std::string &value) {
        values.append({QString::fromStdString(name), QString::fromStdString(value)});
    });
    return values;
}

// Stops at the first match, comparing bytes. The value is overwritten by the pairs passed on the
// way, so after false it may hold another field's text.
bool findEncoded(std::string_view stored, std::string_view fieldUtf8, std::string &value)
{
    detail::PairReader reader(stored);
    std::string name;
    while (reader.next(name, value)) {
        if (name == fieldUtf8) {
            return true;
        }
    }
    return false;
}

QString comparable(const QString &text)
{
    // Form D splits an accented letter into its base and a mark, and the next step drops the
    // marks. The ñ loses its tilde too: "¿Año?:" ends as "ano".
    QString folded = text.trimmed().toLower().normalized(QString::NormalizationForm_D);
    folded.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    while (!folded.isEmpty() && (folded.front() == u'¿' || folded.front() == u'¡')) {
        folded.remove(0, 1);
    }
    while (!folded.isEmpty() && (folded.back() == u'?' || folded.back() == u':' || folded.back() == u'.')) {
        folded.chop(1);
    }
    // Removing the closing marks can leave a space at the end, as in "Sexo :", so the text is
    // trimmed again.
    return folded.trimmed();
}

} // namespace GroupData
