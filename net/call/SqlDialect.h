#pragma once

#include "net/call/LinkrelayExport.h"

#include <string>
#include <utility>
#include <vector>

// Rewrites a statement written in SQL Server's dialect for Oracle: square
// brackets go; a table named in three parts (db.dbo.table) is reached
// through a public database link that the statement creates before use and
// drops after ("table@db_Link"); "dbo.x" loses its "dbo."; SUBSTRING becomes
// SUBSTR; a statement of several parts becomes one PL/SQL block
// ("BEGIN ... END;"). Quoted literals keep their text (only the brackets go
// everywhere). One object serves one statement.
//
// The link account and password come from "OracleLink.ini" ([Link] Account
// and Password) in the folder "Strata" of the user's config folder, and only
// when no one but its owner may read that file. Without them, or when a
// database name is not a plain identifier (it is put into the link's
// USING text), no link is made and the three-part names stay as written.
class LINKRELAY_API CSqlDialect {
public:
    // A dialect with the configured link account, if any.
    CSqlDialect();
    // A dialect with the given link account and password (tests, hosts).
    CSqlDialect(std::string account, std::string password);

    // The statement rewritten for Oracle.
    std::string ToOracle(const std::string& statement);

    // `text` with every occurrence of `what` replaced (mode 1) or removed (mode 0).
    static std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& replacement,
                                  int mode);
    // The statement with its three-part names turned into link references,
    // the link of every database created before and dropped after it; white
    // space between words (outside literals) becomes one blank.
    std::string RewriteLinks(const std::string& statement);
    // Rewrites one name ("a.b.c"): 1 when it named a database not yet
    // registered, else 0.
    int RewriteToken(std::string& name);
    // Registers a database's link: 1 when new, 0 when registered already.
    int AddLink(const std::string& database);
    // Makes a statement of several parts one block (see the class comment).
    static void WrapBlock(std::string& statement);

    // The configured link account and password, if any (empty otherwise).
    static std::pair<std::string, std::string> ConfiguredLinkAccount();

private:
    std::vector<std::pair<std::string, std::string>> m_links;  // database, link name; in order met
    std::string m_account;
    std::string m_password;
};
