// The Oracle rewrite of SQL Server statements.
#include "LinkrelayTestSupport.h"

#include "net/call/SqlDialect.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace {

// Expected text for a database called db, built with the account and password the tests pass in.
// The string ends with its own semicolon, so the rows below can put the statement straight after
// it.
const std::string kCreateDb =
    "CREATE PUBLIC DATABASE LINK db_Link CONNECT TO links IDENTIFIED BY \"s3cret\" USING 'db';";
const std::string kDropDb = "DROP PUBLIC DATABASE LINK db_Link;";

}  // namespace

// Each row gives a statement and the exact text expected back. Only rows that gain a link or hold
// a semicolon after the first character come back inside BEGIN and END.
TEST(SqlDialect, RewritesStatementsForOracle) {
    struct Case {
        const char* what;
        std::string statement;
        std::string oracle;
    };
    // Links are created in the order their databases first appear and dropped in that same order,
    // once per database. Runs of white space shrink to one space outside literals, while literals
    // keep their spaces, line breaks and names but still lose square brackets. A block gets a
    // closing semicolon only if the statement lacks one.
    const Case cases[] = {
        {"three-part name", "update db.dbo.T set a=1", "BEGIN " + kCreateDb + "update T@db_Link set a=1;" + kDropDb + "END;"},
        {"plain", "  select  a,\r\n\tb from t  ", "select a, b from t"},
        {"dbo prefix", "select * from dbo.T", "select * from T"},
        {"four parts", "select DB.dbo.T.C from x", "select T.C from x"},
        {"dbo only as a whole part", "select idbox, dbo_x from t", "select idbox, dbo_x from t"},
        {"brackets", "select [a] from [dbo].[T]", "select a from T"},
        {"brackets in literals too", "select '[a]  b' from t", "select 'a  b' from t"},
        {"names in literals stay", "select 'db.dbo.T  x' from t", "select 'db.dbo.T  x' from t"},
        {"substring", "select SUBSTRING(a,1,2), substring(a,1,2), 'SUBSTRING' from t",
         "select SUBSTR(a,1,2), substring(a,1,2), 'SUBSTRING' from t"},
        {"same database twice", "insert into db.dbo.T select * from db.dbo.U",
         "BEGIN " + kCreateDb + "insert into T@db_Link select * from U@db_Link;" + kDropDb + "END;"},
        {"two databases", "insert into db.dbo.T select * from other.dbo.U",
         "BEGIN " + kCreateDb +
             "CREATE PUBLIC DATABASE LINK other_Link CONNECT TO links IDENTIFIED BY \"s3cret\" USING 'other';"
             "insert into T@db_Link select * from U@other_Link;" +
             kDropDb + "DROP PUBLIC DATABASE LINK other_Link;END;"},
        {"names inside punctuation", "select count(*) from db.dbo.T,(select 1) x",
         "BEGIN " + kCreateDb + "select count(*) from T@db_Link,(select 1) x;" + kDropDb + "END;"},
        {"ends with a semicolon", "update t set a=1; update t set b=2;", "BEGIN update t set a=1; update t set b=2;END;"},
        {"only a first semicolon", ";select 1", ";select 1"},
        {"line breaks in literals", "update t set a='x\r\ny';\nupdate t set b=1",
         "BEGIN update t set a='x\r\ny'; update t set b=1;END;"},
        {"a database that is no identifier", "select * from 1db.dbo.T", "select * from 1db.dbo.T"},
        {"a quote in a database name", "select * from d'b.dbo.T", "select * from d'b.dbo.T"},
    };
    for (const Case& c : cases) {
        // The object remembers the links it has registered, so a new one per row keeps db from
        // being known before the row starts.
        CSqlDialect dialect("links", "s3cret");
        EXPECT_EQ(dialect.ToOracle(c.statement), c.oracle) << c.what;
    }
}

TEST(SqlDialect, LinksNeedTheConfiguredAccount) {
    ScratchFolder scratch;
    // Without an account the three-part name stays whole and no block is built. The next check
    // shows that a plain dbo prefix is still removed.
    EXPECT_EQ(CSqlDialect().ToOracle("update db.dbo.T set a=1"), "update db.dbo.T set a=1") << "no account: no link";
    EXPECT_EQ(CSqlDialect().ToOracle("select * from dbo.T"), "select * from T");

    const std::filesystem::path file = scratch.path() / "config" / "Strata" / "OracleLink.ini";
    std::filesystem::create_directories(file.parent_path());
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // mode changes and the file is read.
    std::ofstream(file) << "[Link]\nAccount=links\nPassword=s3cret\n";
    ::chmod(file.c_str(), 0644);
    EXPECT_EQ(CSqlDialect::ConfiguredLinkAccount().first, "") << "a file others may read is not used";
    ::chmod(file.c_str(), 0600);
    // With mode 0600 only the owner can read the file, and the same content now gives the account.
    EXPECT_EQ(CSqlDialect::ConfiguredLinkAccount(), (std::pair<std::string, std::string>{"links", "s3cret"}));
    EXPECT_EQ(CSqlDialect().ToOracle("update db.dbo.T set a=1"),
              "BEGIN " + kCreateDb + "update T@db_Link set a=1;" + kDropDb + "END;");

    // An account that is no identifier, or a password with a double quote, makes no link.
    for (const auto& [account, password] : {std::pair<std::string, std::string>{"a b", "pw"}, {"links", "p\"w"}}) {
        // The password stands between double quotes in the CREATE statement, so a quote inside it
        // would end it early. The name is left as it was.
        EXPECT_EQ(CSqlDialect(account, password).ToOracle("select * from db.dbo.T"), "select * from db.dbo.T");
    }
}

TEST(SqlDialect, SmallSteps) {
    EXPECT_EQ(CSqlDialect::ReplaceAll("a[b[[c", "[", "", 0), "abc");
    // Searching the inserted text again would find a new "a" each time and never end.
    EXPECT_EQ(CSqlDialect::ReplaceAll("aXa", "a", "aa", 1), "aaXaa") << "a replacement is not searched again";
    CSqlDialect dialect("links", "s3cret");
    // AddLink answers 1 for a new database and 0 for a known one. Blanks around the name do not
    // count, so " db " and "db" are one entry.
    EXPECT_EQ(dialect.AddLink(" db "), 1);
    EXPECT_EQ(dialect.AddLink("db"), 0);
    std::string name = "db.dbo.T";
    EXPECT_EQ(dialect.RewriteToken(name), 0) << "db is registered already";
    EXPECT_EQ(name, "T@db_Link");
    name = "x.dbo.U";
    // RewriteToken changes its argument in place and answers how many links it added: 0 for db
    // above, 1 for the new x.
    EXPECT_EQ(dialect.RewriteToken(name), 1);
    std::string statement = "a;b";
    CSqlDialect::WrapBlock(statement);
    EXPECT_EQ(statement, "BEGIN a;b;END;");
}
