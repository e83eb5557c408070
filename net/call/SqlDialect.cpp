/*
 * Turns statements with bracketed names, "database.dbo.table" names and SUBSTRING into Oracle
 * text. ToOracle drops the brackets, has RewriteLinks turn names into database links, renames the
 * function and finally wraps several statements into one block. RewriteLinks and RewriteToken
 * share m_links, whose new entries decide which link statements are put around the text.
 * ForEachPiece separates quoted literals from the rest, so that name, function and line-break
 * rewriting leaves literals as they are.
 */
#include "net/call/SqlDialect.h"

#include "net/call/NetText.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string_view>
#include <tuple>

namespace {

constexpr std::size_t kMaxIdentifier = 128;

// Calls `visit(literal, piece)` for the pieces of `text` in order: quoted
// literals ('...', a doubled quote inside) and the text between them. An
// unterminated literal runs to the end.
template <typename Visit>
void ForEachPiece(std::string_view text, Visit visit) {
    // The text a='it''s' b gives three pieces: a= as text, 'it''s' as a literal and " b" as text.
    // The pieces are views into `text`, so a visitor must copy what it keeps.
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t quote = text.find('\'', start);
        if (quote == std::string_view::npos) {
            visit(false, text.substr(start));
            return;
        }
        if (quote > start) visit(false, text.substr(start, quote - start));
        std::size_t end = quote + 1;
        while (end < text.size()) {
            // The doubled quote has to be tested before the single one, or a literal would end in
            // its middle.
            if (text[end] == '\'' && end + 1 < text.size() && text[end + 1] == '\'') {
                end += 2;
            } else if (text[end] == '\'') {
                break;
            } else {
                ++end;
            }
        }
        end = end < text.size() ? end + 1 : text.size();
        visit(true, text.substr(quote, end - quote));
        start = end;
    }
}

bool IsNameByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // The dot belongs to a name, so "Sales.dbo.T" reaches RewriteToken as one token.
    return std::isalnum(byte) || c == '_' || c == '$' || c == '#' || c == '.' || byte >= 0x80;
}

// The cast matters: isspace is undefined for negative values, which bytes from 0x80 up are where
// char is signed.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A plain Oracle identifier: a letter, then letters, digits, "_", "$" and "#".
bool IsIdentifier(const std::string& name) {
    if (name.empty() || name.size() > kMaxIdentifier || !std::isalpha(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#') return false;
    }
    return true;
}

bool IsUsablePassword(const std::string& password) {
    if (password.empty()) return false;
    for (char c : password) {
        // The password is put between double quotes in the link statement, so a quote inside would
        // end it early.
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) return false;
    }
    return true;
}

// Empty parts are kept, so "a..b" gives "a", "" and "b", and there is at least one part even for
// an empty name.
std::vector<std::string> SplitParts(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

std::string JoinParts(const std::vector<std::string>& parts, std::size_t from) {
    std::string joined;
    for (std::size_t i = from; i < parts.size(); ++i) joined += (i > from ? "." : "") + parts[i];
    return joined;
}

// `what` replaced by `replacement` outside quoted literals.
std::string ReplaceOutsideLiterals(const std::string& text, const std::string& what, const std::string& replacement) {
    std::string out;
    ForEachPiece(text, [&](bool literal, std::string_view piece) {
        out += literal ? std::string(piece) : CSqlDialect::ReplaceAll(std::string(piece), what, replacement, 1);
    });
    return out;
}

}  // namespace

CSqlDialect::CSqlDialect() {
    std::tie(m_account, m_password) = ConfiguredLinkAccount();
}

CSqlDialect::CSqlDialect(std::string account, std::string password)
    : m_account(std::move(account)), m_password(std::move(password)) {}

// An empty pair means that no account is configured, and RewriteLinks then makes no links. A file
// of mode 0640 is refused because 0640 & 077 is 040, while 0600 gives 0.
std::pair<std::string, std::string> CSqlDialect::ConfiguredLinkAccount() {
    const std::filesystem::path file = platform::userConfigFolder() / "Strata" / "OracleLink.ini";
    struct stat info {};
    // A file that others may read (or that is not the user's) is not trusted with the password.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0)
        return {};
    return {platform::iniGetString("Link", "Account", "", file), platform::iniGetString("Link", "Password", "", file)};
}

std::string CSqlDialect::ToOracle(const std::string& statement) {
    std::string text = ReplaceAll(ReplaceAll(statement, "[", "", 0), "]", "", 0);
    // Links come before the wrapping, because the semicolons they add are what makes WrapBlock
    // build a block.
    text = RewriteLinks(text);
    text = ReplaceOutsideLiterals(text, "SUBSTRING", "SUBSTR");
    WrapBlock(text);
    return text;
}

std::string CSqlDialect::ReplaceAll(const std::string& text, const std::string& what, const std::string& replacement,
                                    int mode) {
    // An empty search text would match at every position without moving on, and the loop would
    // never end.
    if (what.empty()) return text;
    std::string out;
    std::size_t at = 0;
    // The search goes on behind each hit, so replacements aren't scanned again: "aaa" with "aa"
    // replaced by "b" gives "ba". Any mode other than 1 just deletes the hits.
    for (std::size_t hit; (hit = text.find(what, at)) != std::string::npos; at = hit + what.size()) {
        out.append(text, at, hit - at);
        if (mode == 1) out += replacement;
    }
    return out.append(text, at, std::string::npos);
}

int CSqlDialect::AddLink(const std::string& database) {
    const std::string name = linkrelay::trimBlanks(database);
    for (const auto& link : m_links) {
        if (link.first == name) return 0;
    }
    m_links.emplace_back(name, name + "_Link");
    return 1;
}

// "dbo.T" becomes "T", and "Sales.dbo.T" becomes "T@Sales_Link" with Sales added to m_links. A
// longer name such as "Sales.dbo.T.Col" becomes "T.Col" and adds no link. The result is 1 only
// when a new link was added.
int CSqlDialect::RewriteToken(std::string& name) {
    const std::vector<std::string> parts = SplitParts(name);
    // "dbo" counts only as a whole part of the name.
    if (parts.size() >= 2 && parts[0] == "dbo" && !parts[1].empty()) {
        name = JoinParts(parts, 1);
        return 0;
    }
    if (parts.size() < 3 || parts[1] != "dbo" || parts[0].empty() || parts[2].empty()) return 0;
    if (parts.size() > 3) {
        name = JoinParts(parts, 2);
        return 0;
    }
    const int added = AddLink(parts[0]);
    name = parts[2] + "@" + parts[0] + "_Link";
    return added;
}

std::string CSqlDialect::RewriteLinks(const std::string& statement) {
    const std::string text = linkrelay::trimBlanks(statement);
    // Entries from this index on are the ones added by this call; only they get link statements or
    // are taken back.
    const std::size_t known = m_links.size();
    std::string out;
    ForEachPiece(text, [&](bool literal, std::string_view piece) {
        if (literal) {
            out += piece;
            return;
        }
        for (std::size_t i = 0; i < piece.size();) {
            // Each run of blanks outside literals, line breaks included, shrinks to one space.
            if (IsBlank(piece[i])) {
                while (i < piece.size() && IsBlank(piece[i])) ++i;
                out += ' ';
            } else if (IsNameByte(piece[i])) {
                // The second byte of a GBK character can equal an ASCII sign such as "|", so pairs
                // are stepped over whole; testing that byte alone would cut the name.
                const std::size_t start = i;
                // A GBK character is one name byte pair.
                while (i < piece.size() && IsNameByte(piece[i])) i += static_cast<unsigned char>(piece[i]) >= 0x80 && i + 1 < piece.size() ? 2 : 1;
                std::string name(piece.substr(start, i - start));
                RewriteToken(name);
                out += name;
            } else {
                out += piece[i++];
            }
        }
    });
    if (m_links.size() == known) return out;
    // Links are made only with the configured account and for plain names,
    // which are put into the link statements as they are.
    bool usable = IsIdentifier(m_account) && IsUsablePassword(m_password);
    for (std::size_t i = known; usable && i < m_links.size(); ++i) usable = IsIdentifier(m_links[i].first);
    if (!usable) {
        // Taking the new entries back lets a later call meet these databases as new again. The
        // caller gets the trimmed input, without the rewritten names, since those would refer to
        // links that aren't created.
        m_links.resize(known);
        return text;
    }
    std::string creates, drops;
    for (std::size_t i = known; i < m_links.size(); ++i) {
        const auto& [database, link] = m_links[i];
        creates += "CREATE PUBLIC DATABASE LINK " + link + " CONNECT TO " + m_account + " IDENTIFIED BY \"" + m_password +
                   "\" USING '" + database + "';";
        drops += "DROP PUBLIC DATABASE LINK " + link + ";";
    }
    // The order is creates, statement, drops, because a link must exist while the statement runs.
    // A semicolon is added only when the statement doesn't end with one.
    return creates + out + (!out.empty() && out.back() == ';' ? "" : ";") + drops;
}

void CSqlDialect::WrapBlock(std::string& statement) {
    std::string copy;
    ForEachPiece(statement, [&copy](bool literal, std::string_view piece) {
        // "\r\n" is replaced first, so a pair gives one space and not a stray "\r".
        copy += literal ? std::string(piece) : ReplaceAll(ReplaceAll(std::string(piece), "\r\n", " ", 1), "\n", " ", 1);
    });
    copy = linkrelay::trimBlanks(copy);
    // Text without a semicolon after its first character stays exactly as it came, line breaks
    // included. Empty text also returns here, so back() below has a character to read. "UPDATE a;"
    // becomes "BEGIN UPDATE a;END;".
    if (copy.find(';', 1) == std::string::npos) return;
    if (copy.back() != ';') copy += ';';
    statement = "BEGIN " + copy + "END;";
}
