// The viewpoint record: its view XML, viewpoint JSON and exchange JSON forms
// and the camera it takes from and gives to the graphics view.
#include "viewer/panes/CRkViewPointData.h"

#include "viewer/common/FileUtilities.h"

#include "platform/os/TextCodec.h"
#include "platform/os/tests/FuzzBytes.h"
#include "platform/os/tests/FuzzRounds.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using platform::XmlDocument;
using platform::XmlElement;

namespace {

// An ostream takes no std::wstring, so wide text becomes UTF-8 both for the comparisons and for
// the messages streamed after them.
std::string viewUtf8(const std::wstring& text) { return platform::wideToUtf8(text); }

// A record whose every field holds a value of its own.
CRkViewPointData distinctRecord() {
    // The values are picked to be told apart from a new record's zeros and from each other, so a
    // field that is skipped or swapped on the way out or in shows up. Type 1 also matters: such a
    // record gives no camera, so tests that want one must set type to 0 first.
    CRkViewPointData record;
    record.SetId(L"0123ABCD-4567-89EF-0123-456789ABCDEF");
    // Quotes, an ampersand and angle brackets must be escaped in XML, the quotes in JSON too, and
    // the Chinese characters need a real conversion when the text goes to GBK. One name thus
    // exercises all three forms.
    record.SetName(L"视点 \"A\" & <B>");
    record.SetParentId(L"FEDCBA98-7654-3210-FEDC-BA9876543210");
    record.type = 1;
    record.Pers = 1;
    record.Fd = 1234.5;
    record.Nd = 0.1;
    // Td, Roff and Uoff are whole numbers here because the view XML brings back only their integer
    // part; with fractions the plain round trips would not compare equal.
    record.Td = 12;
    record.Roff = -3;
    record.Uoff = 7;
    record.Hext = 20.25;
    record.Vext = 10.125;
    // One third has no finite decimal form, and the other two are very small and very large, so
    // these coordinates survive a round trip only if enough digits and an exponent are written.
    record.Org.set(1.0 / 3.0, -2e-7, 1e20);
    record.Vdir.set(4, 5, 6);
    record.Udir.set(0, 0, 1);
    record.Rdir.set(1, 0, 0);
    record.Scale = 2.5;
    record.Crpatv = 1;
    // Crpvbl is neither 0 nor 1, which lets the JSON test see that this field comes back as a
    // truth value and not as its number.
    record.Crpvbl = -1;
    record.Crpmin.set(-1, -2, -3);
    record.Crpmax.set(1, 2, 3);
    record.Secmin.set(-10, -20, -30);
    record.Secmax.set(10, 20, 30);
    record.Secorg.set(0.5, 0.25, 0.125);
    record.Secxdir.set(1, 1, 0);
    record.SetSecydir({0, 1, 1});
    record.SetSeczdir({1, 0, 1});
    return record;
}

TEST(ViewPointData, NewRecordGivesTheTemplateFilledIn) {
    CRkViewPointData record;
    // The id of a new record is generated and differs from run to run, so its form is checked here
    // and the expected text below is built around whatever it is.
    ASSERT_TRUE(IsGuidText(record.GetId()));
    const std::wstring xyz = L" x=\"0\" y=\"0\" z=\"0\"";
    std::wstring expected = L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><view name=\"default\" id=\"" + record.GetId() +
                            L"\" parentid=\"\" type=\"0\"><Pers value=\"0\"/><Fd value=\"0\"/><Nd value=\"0\"/>"
                            L"<Td value=\"0\"/><Roff value=\"0\"/><Uoff value=\"0\"/><Hext value=\"0\"/><Vext value=\"0\"/>";
    for (const wchar_t* name : {L"Org", L"Vdir", L"Udir", L"Rdir"}) expected += L"<" + std::wstring(name) + xyz + L"/>";
    // Scale is the one number that starts at 1 instead of 0. The comparison is of the whole text,
    // so element order, attribute order and number format all count as part of the format.
    expected += L"<Scale Vext=\"1.0000000000\" value=\"1\"/><Crpatv value=\"0\"/><Crpvbl value=\"0\"/>";
    for (const wchar_t* name : {L"Crpmin", L"Crpmax", L"Secmin", L"Secmax", L"Secorg", L"Secxdir", L"Secydir", L"Seczdir"})
        expected += L"<" + std::wstring(name) + xyz + L"/>";
    expected += L"</view>";
    EXPECT_EQ(viewUtf8(record.ToXml()), viewUtf8(expected));
}

TEST(ViewPointData, ViewXmlRoundTripKeepsAllButTheFractionsOfTdRoffUoff) {
    CRkViewPointData record = distinctRecord();
    // Both fractions are lost by cutting towards zero: 12.75 comes back as 12, and -3.5 as -3
    // where rounding down would give -4.
    record.Td = 12.75;
    record.Roff = -3.5;
    CRkViewPointData back(record.ToXml());
    // The original is changed only after the copy was made from it, turning it into the expected
    // result for the comparison of the whole text at the end.
    record.Td = 12;
    record.Roff = -3;
    EXPECT_EQ(back.GetId(), record.GetId());
    EXPECT_EQ(back.GetName(), record.GetName());
    EXPECT_EQ(back.GetParentId(), record.GetParentId());
    EXPECT_EQ(back.type, 1);
    // Exact equality is meant: the written digits must lead back to the very same double, so a
    // shorter number format would fail here.
    EXPECT_EQ(back.Org.y, -2e-7);
    EXPECT_EQ(back.Org.x, 1.0 / 3.0);
    EXPECT_EQ(viewUtf8(back.ToXml()), viewUtf8(record.ToXml()));
}

TEST(ViewPointData, ReadViewXmlTable) {
    struct Case {
        const char* what;
        std::wstring xml;
        RkGePoint org, vdir;
        RkGeVector udir;
        int32_t pers;
        double td, fd;
    };
    // Points share one working value while the elements are read. After Org has set it to (5, 6,
    // 7), a Vdir with only x="1" becomes (1, 6, 7). Vectors have a working value of their own, so
    // Udir with only z="2" becomes (0, 0, 2). Numbers are read as far as they make sense: " 42abc"
    // gives 42 and "-1.5e3x" gives -1500.
    const Case kCases[] = {
        {"Vdir with only x takes y and z from Org",
         L"<view><Org x=\"5\" y=\"6\" z=\"7\"/><Vdir x=\"1\"/></view>", {5, 6, 7}, {1, 6, 7}, {}, 0, 0, 0},
        {"a vector starts from the working vector, not from the points",
         L"<view><Org x=\"5\" y=\"6\" z=\"7\"/><Udir z=\"2\"/></view>", {5, 6, 7}, {}, {0, 0, 2}, 0, 0, 0},
        {"atoi and atof prefixes; Td read as an integer",
         L"<view><Pers value=\" 42abc\"/><Td value=\"12.75\"/><Fd value=\"-1.5e3x\"/></view>", {}, {}, {}, 42, 12,
         -1500},
        {"no number reads as 0", L"<view><Pers value=\"abc\"/><Td value=\"\"/></view>", {}, {}, {}, 0, 0, 0},
        {"the declaration with blanks is accepted",
         L"<?xml version=\"1.0\" encoding=\"utf - 8\"?><view name = \"n\"><Org x = \"1\"/></view>", {1, 0, 0}, {}, {}, 0,
         0, 0},
    };
    for (const Case& c : kCases) {
        // Each row needs a new record, since reading leaves alone what the XML does not mention;
        // values from the row before would otherwise show through where the table expects zeros.
        CRkViewPointData record;
        record.ReadViewXml(c.xml);
        EXPECT_TRUE(record.Org.isEqualTo(c.org)) << c.what;
        EXPECT_TRUE(record.Vdir.isEqualTo(c.vdir)) << c.what;
        EXPECT_TRUE(record.Udir.isEqualTo(c.udir)) << c.what;
        EXPECT_EQ(record.Pers, c.pers) << c.what;
        EXPECT_EQ(record.Td, c.td) << c.what;
        EXPECT_EQ(record.Fd, c.fd) << c.what;
    }
}

TEST(ViewPointData, MissingPartsAndBadTextLeaveTheRecord) {
    const CRkViewPointData original = distinctRecord();
    const std::wstring before = original.ToXml();
    // The four texts stop the reader at different points: nothing to parse, a tag that never
    // closes, a root that is not view, and a proper view whose only child is unknown. In each case
    // the record must still write the same XML as before.
    for (const std::wstring& text : {std::wstring(), std::wstring(L"<view"), std::wstring(L"<other a=\"1\"/>"),
                                     std::wstring(L"<view><Unknown value=\"3\"/></view>")}) {
        CRkViewPointData record = original;
        record.ReadViewXml(text);
        EXPECT_EQ(viewUtf8(record.ToXml()), viewUtf8(before)) << viewUtf8(text);
    }
    CRkViewPointData record = original;
    // Reading is field by field: the name that is present is taken, the absent id stays, and an Fd
    // element without a value attribute keeps the old number instead of setting it to 0.
    record.ReadViewXml(L"<view name=\"renamed\"><Fd/></view>");
    EXPECT_EQ(record.GetName(), L"renamed");
    EXPECT_EQ(record.GetId(), original.GetId());
    EXPECT_EQ(record.Fd, original.Fd);
}

TEST(ViewPointData, ViewpointJsonIsStyledGbkWithSortedMembers) {
    CRkViewPointData record;
    record.SetId(L"0123ABCD-4567-89EF-0123-456789ABCDEF");
    record.SetName(L"视点");
    record.Pers = 1;
    record.Fd = 100;
    record.Nd = 0.5;
    record.Org.set(1, 2, 3);
    record.Crpvbl = 1;
    // The comparison is made on the GBK bytes, as the camera file holds them, so the two
    // characters of the name appear as four bytes in the expected text.
    const std::string gbk = platform::wideToGbk(record.ToJson());
    const std::string zero = "[ 0.0, 0.0, 0.0 ]";
    // Members are sorted by character code, which puts the lower-case "scale" behind all the
    // capitals. Reals keep a decimal part even when whole (100.0), while Crpatv, Crpvbl and Pers
    // are written as integers. A change in either would alter the files other readers get.
    const std::string expected = "{\n"
                                 "   \"Crpatv\" : 0,\n"
                                 "   \"Crpmax\" : " + zero + ",\n"
                                 "   \"Crpmin\" : " + zero + ",\n"
                                 "   \"Crpvbl\" : 1,\n"
                                 "   \"Fd\" : 100.0,\n"
                                 "   \"Hext\" : 0.0,\n"
                                 "   \"ID\" : \"0123ABCD-4567-89EF-0123-456789ABCDEF\",\n"
                                 "   \"Name\" : \"\xCA\xD3\xB5\xE3\",\n"
                                 "   \"Nd\" : 0.5,\n"
                                 "   \"Org\" : [ 1.0, 2.0, 3.0 ],\n"
                                 "   \"Pers\" : 1,\n"
                                 "   \"Rdir\" : " + zero + ",\n"
                                 "   \"Roff\" : 0.0,\n"
                                 "   \"Secmax\" : " + zero + ",\n"
                                 "   \"Secmin\" : " + zero + ",\n"
                                 "   \"Secorg\" : " + zero + ",\n"
                                 "   \"Secxdir\" : " + zero + ",\n"
                                 "   \"Secydir\" : " + zero + ",\n"
                                 "   \"Seczdir\" : " + zero + ",\n"
                                 "   \"Td\" : 0.0,\n"
                                 "   \"Udir\" : " + zero + ",\n"
                                 "   \"Uoff\" : 0.0,\n"
                                 "   \"Vdir\" : " + zero + ",\n"
                                 "   \"Vext\" : 0.0,\n"
                                 "   \"scale\" : 1.0\n"
                                 "}\n";
    EXPECT_EQ(gbk, expected);
}

TEST(ViewPointData, ViewpointJsonRoundTripsThroughAFile) {
    TestFolder folder;
    const CRkViewPointData record = distinctRecord();
    writeTestFile(folder / "v.json", platform::wideToGbk(record.ToJson()));
    // The new record starts with a generated id and an empty name, so equal values below can only
    // have come from the file.
    CRkViewPointData back;
    back.ReadJsonFile(folder / "v.json");
    EXPECT_EQ(back.GetId(), record.GetId());
    EXPECT_EQ(back.GetName(), record.GetName());
    // The JSON carries neither the parent nor the type; Crpvbl reads as a truth value.
    back.SetParentId(record.GetParentId());
    back.type = record.type;
    // The -1 that was written comes back as 1. The original value is then put back, so that the
    // XML comparison can cover all the remaining fields at once.
    EXPECT_EQ(back.Crpvbl, 1);
    back.Crpvbl = record.Crpvbl;
    EXPECT_EQ(viewUtf8(back.ToXml()), viewUtf8(record.ToXml()));
}

TEST(ViewPointData, ReadJsonFileTable) {
    struct Case {
        const char* what;
        std::string json;
        bool changed;
        std::wstring id;
        RkGePoint org, vdir;
        int32_t pers;
    };
    // The ID decides whether the file is taken: an integer or a text is accepted, anything else
    // leaves the whole record alone. Pers is a truth value, so 0.5 gives 1 where cutting to an
    // integer would give 0. Org and Vdir share a working point as in the XML: after Org [1,2,3],
    // Vdir [9] gives (9, 2, 3), and a Vdir that is no array gives (1, 2, 3).
    const Case kCases[] = {
        {"an integer ID gives its decimal text", R"({"ID":42,"Pers":0.5})", true, L"42", {}, {}, 1},
        {"a text ID in GBK", "{\"ID\":\"\xCA\xD3\",\"Org\":[1,2,3],\"Vdir\":[9]}", true, L"视", {1, 2, 3}, {9, 2, 3}, 0},
        {"more than three numbers: the first three", R"({"ID":"a","Org":[1,2,3,4],"Vdir":"no"})", true, L"a",
         {1, 2, 3}, {1, 2, 3}, 0},
        {"values of other types read as 0", R"({"ID":"b","Pers":{},"Org":[{},[1],"x"]})", true, L"b", {}, {}, 0},
        {"a truth-value ID changes nothing", R"({"ID":true,"Pers":1})", false, L"", {}, {}, 0},
        {"a real ID changes nothing", R"({"ID":4.5})", false, L"", {}, {}, 0},
        {"a missing ID changes nothing", R"({"Pers":1})", false, L"", {}, {}, 0},
        {"an array root changes nothing", R"([1])", false, L"", {}, {}, 0},
        {"a text that does not parse changes nothing", R"({"ID":1,)", false, L"", {}, {}, 0},
    };
    TestFolder folder;
    for (const Case& c : kCases) {
        writeTestFile(folder / "c.json", c.json);
        // Starting from a filled record separates the two outcomes: a refused file leaves these
        // values, an accepted one overwrites them.
        const CRkViewPointData original = distinctRecord();
        CRkViewPointData record = original;
        record.ReadJsonFile(folder / "c.json");
        if (!c.changed) {
            EXPECT_EQ(viewUtf8(record.ToXml()), viewUtf8(original.ToXml())) << c.what;
            continue;
        }
        EXPECT_EQ(record.GetId(), c.id) << c.what;
        EXPECT_EQ(record.GetName(), L"") << c.what << ": a missing name reads as empty";
        EXPECT_TRUE(record.Org.isEqualTo(c.org)) << c.what;
        EXPECT_TRUE(record.Vdir.isEqualTo(c.vdir)) << c.what;
        EXPECT_EQ(record.Pers, c.pers) << c.what;
        // No row has Fd or scale, and both end up 0 although the record held 1234.5 and 2.5.
        // Unlike the view XML, an accepted JSON file resets what it lacks, and Scale goes to 0
        // here, not to the 1 of a new record.
        EXPECT_EQ(record.Fd, 0.0) << c.what;
        EXPECT_EQ(record.Scale, 0.0) << c.what;
    }
    // A file that does not exist counts like one that cannot be parsed: no field changes.
    CRkViewPointData record = distinctRecord();
    record.ReadJsonFile(folder / "missing.json");
    EXPECT_EQ(viewUtf8(record.ToXml()), viewUtf8(distinctRecord().ToXml()));
}

TEST(ViewPointData, ExchangeJsonCarriesOnlyTheCameraPosition) {
    CRkViewPointData record;
    record.Org.set(1.5, -2, 3);
    // The text is compared whole, so each key must stay spelled exactly as here. The coordinates
    // are written as reals (-2.0), the fixed zeros as integers.
    const std::string expected = "{\n"
                                 "   \"cameraPosition\" : {\n      \"x\" : 1.5,\n      \"y\" : -2.0,\n      \"z\" : 3.0\n   },\n"
                                 "   \"cameraRotation\" : {\n      \"_order\" : \"XYZ\",\n      \"_x\" : 0,\n"
                                 "      \"_y\" : 0,\n      \"_z\" : 0\n   },\n"
                                 "   \"commentsDescription\" : \"\",\n"
                                 "   \"commentsPosition\" : {\n      \"x\" : 0,\n      \"y\" : 0,\n      \"z\" : 0\n   },\n"
                                 "   \"commentsid\" : \"\",\n"
                                 "   \"controlPostion\" : {\n      \"x\" : 0,\n      \"y\" : 0,\n      \"z\" : 0\n   },\n"
                                 "   \"hiddenElements\" : \"\",\n"
                                 "   \"isolatedElements\" : \"\",\n"
                                 "   \"selectedElements\" : \"\"\n"
                                 "}\n";
    EXPECT_EQ(viewUtf8(record.ToExchangeJson()), expected);
    // This record differs from the first in its other fields, name and id included. Once Org is
    // equal the two texts must be identical, which shows that nothing else leaks into the exchange
    // form.
    CRkViewPointData other = distinctRecord();
    other.Org = record.Org;
    EXPECT_EQ(other.ToExchangeJson(), record.ToExchangeJson());
}

// The tolerance is for coordinates that come out of a normalised direction or a division, where
// the last digits may differ. It is absolute, so it suits the moderate coordinates used in these
// tests.
void expectPoint(const RkGePoint& actual, double x, double y, double z, const char* what) {
    EXPECT_NEAR(actual.x, x, 1e-9) << what;
    EXPECT_NEAR(actual.y, y, 1e-9) << what;
    EXPECT_NEAR(actual.z, z, 1e-9) << what;
}

TEST(ViewPointData, ParallelViewpointMovesTheEyeToItsDistance) {
    CRkViewPointData record;
    record.Pers = 0;
    record.Hext = 20;
    record.Vext = 10;
    record.Nd = 5;
    record.Fd = 50;
    record.Org.set(1, 2, 3);
    // Vdir points from the target back to the eye and need not have unit length. With length 2
    // here, the expected values hold only if it is normalised before the eye is moved along it.
    record.Vdir.set(0, 0, 2);
    record.Udir.set(0, 1, 0);
    const std::optional<ViewCamera> camera = record.CameraToApply();
    ASSERT_TRUE(camera);
    const double distance = 10.0 / std::tan(22.5);
    EXPECT_NEAR(distance, 17.9259, 1e-4);
    // Nd is 5 and the distance about 17.9259, so the eye moves back by 12.9259, from z = 3 to z =
    // 15.9259. The target is one unit further down at 14.9259.
    expectPoint(camera->eye, 1, 2, 3 + (distance - 5), "eye away from the target");
    EXPECT_NEAR(distance - 5, 12.9259, 1e-4);
    expectPoint(camera->target, 1, 2, 3 + (distance - 5) - 1, "target one unit before the eye");
    EXPECT_TRUE(camera->up.isEqualTo({0, 1, 0}));
    // The window is centred on the line of sight, half of Hext and Vext to each side: 20 gives -10
    // to 10, and 10 gives -5 to 5.
    EXPECT_EQ(camera->projection.left, -10);
    EXPECT_EQ(camera->projection.right, 10);
    EXPECT_EQ(camera->projection.bottom, -5);
    EXPECT_EQ(camera->projection.top, 5);
    // A parallel camera does not pass on the record's own Nd of 5 and Fd of 50: the near plane is
    // the computed distance and the far plane a fixed 10000.
    EXPECT_NEAR(camera->projection.zNear, distance, 1e-12);
    EXPECT_EQ(camera->projection.zFar, 10000.0);
    EXPECT_FALSE(camera->perspective);

    // The same sum now turns negative: 17.9259 - 30 is -12.0741, which puts the eye at z =
    // -9.0741.
    record.Nd = 30;  // beyond the distance: the eye moves towards the target
    expectPoint(record.CameraToApply()->eye, 1, 2, 3 - (30 - distance), "eye towards the target");
}

TEST(ViewPointData, PerspectiveViewpointKeepsEyeAndDistances) {
    CRkViewPointData record;
    record.Pers = 1;
    record.Hext = 4;
    record.Vext = 3;
    record.Nd = 0.5;
    record.Fd = 800;
    record.Org.set(10, 0, 0);
    record.Vdir.set(5, 0, 0);
    record.Udir.set(0, 0, 1);
    const std::optional<ViewCamera> camera = record.CameraToApply();
    ASSERT_TRUE(camera);
    // In perspective the eye stays at Org whatever Nd is, since moving it would change the
    // picture. Only the target is derived: (5, 0, 0) normalised is (1, 0, 0), and one unit against
    // it leads from 10 to 9.
    expectPoint(camera->eye, 10, 0, 0, "eye");
    expectPoint(camera->target, 9, 0, 0, "target");
    EXPECT_EQ(camera->projection.zNear, 0.5);
    EXPECT_EQ(camera->projection.zFar, 800);
    EXPECT_EQ(camera->projection.left, -2);
    EXPECT_EQ(camera->projection.top, 1.5);
    EXPECT_TRUE(camera->perspective);
}

TEST(ViewPointData, FoldersAndDegenerateDirectionsApplyNothing) {
    CRkViewPointData record;
    record.Vdir.set(1, 0, 0);
    record.Udir.set(0, 0, 1);
    record.Hext = 4;
    record.Vext = 3;
    // The unchanged record must give a camera first; otherwise the refusals below could have
    // another cause than the one value changed in each copy. Nd and Fd are still 0, which a
    // parallel viewpoint accepts.
    ASSERT_TRUE(record.CameraToApply());
    CRkViewPointData folder = record;
    folder.type = 1;
    EXPECT_FALSE(folder.CameraToApply());
    CRkViewPointData noDirection = record;
    noDirection.Vdir.set(0, 0, 0);
    EXPECT_FALSE(noDirection.CameraToApply());
    CRkViewPointData noUp = record;
    // A length of 1e-12 already counts as no direction, so the check works with a tolerance and
    // not with an exact zero.
    noUp.Udir.set(0, 0, 1e-12);
    EXPECT_FALSE(noUp.CameraToApply());
    // A new record has zero directions and therefore gives no camera until it is filled.
    EXPECT_FALSE(CRkViewPointData().CameraToApply());
}

TEST(ViewPointData, CaptureTakesTheCameraAndAProperModelBox) {
    ViewCamera view;
    view.eye.set(10, 20, 30);
    view.target.set(10, 20, 0);
    view.up.set(0, 1, 0);
    // The values stand for left, right, bottom, top, near and far. The window is off centre on
    // purpose: only its size is kept, 5 - (-3) = 8 as Hext and 2 - (-1) = 3 as Vext, and applying
    // the record later centres it again.
    view.projection = {-3, 5, -1, 2, 0.25, 900};
    view.perspective = false;
    CRkViewPointData record = distinctRecord();
    const CRkViewPointData before = record;
    record.CaptureView(view, std::nullopt);
    expectPoint(record.Org, 10, 20, 30, "Org");
    // Vdir is eye minus target at full length, (10, 20, 30) - (10, 20, 0), and is not normalised
    // when captured.
    expectPoint(record.Vdir, 0, 0, 30, "Vdir");
    EXPECT_TRUE(record.Udir.isEqualTo({0, 1, 0}));
    EXPECT_EQ(record.Hext, 8);
    EXPECT_EQ(record.Vext, 3);
    EXPECT_EQ(record.Nd, 0.25);
    EXPECT_EQ(record.Fd, 900);
    EXPECT_EQ(record.Pers, 0);
    // Without a model box the section fields stay as they were, as do Scale and Rdir, which the
    // camera has no values for.
    EXPECT_TRUE(record.Secmin.isEqualTo(before.Secmin));
    EXPECT_EQ(record.Scale, before.Scale);
    EXPECT_TRUE(record.Rdir.isEqualTo(before.Rdir));

    record.CaptureView(view, ViewModelBox{{1, 1, 1}, {1, 1, 1}});
    EXPECT_TRUE(record.Secorg.isEqualTo(before.Secorg)) << "a box collapsed to a point is not taken";
    // Secorg is the middle of the box: (-2 + 2) / 2 = 0, (0 + 6) / 2 = 3 and (4 + 8) / 2 = 6.
    record.CaptureView(view, ViewModelBox{{-2, 0, 4}, {2, 6, 8}});
    expectPoint(record.Secmin, -2, 0, 4, "Secmin");
    expectPoint(record.Secmax, 2, 6, 8, "Secmax");
    expectPoint(record.Secorg, 0, 3, 6, "Secorg");
}

TEST(ViewPointData, ViewElementsNestIntoTheExchangeXml) {
    XmlDocument exchange;
    ASSERT_TRUE(exchange.loadXml(kViewpointExchangeXml));
    const XmlElement list = exchange.selectSingleNode(kViewpointExchangeListPath);
    CRkViewPointData folder = distinctRecord();
    folder.SetParentId(L"");
    CRkViewPointData inner;
    inner.SetParentId(folder.GetId());
    // The returned element is the parent for the next call. Nesting follows the element passed in,
    // so the caller has to keep it in step with the parent ids set above.
    const XmlElement folderElement = AppendViewElement(list, folder);
    ASSERT_TRUE(folderElement);
    ASSERT_TRUE(AppendViewElement(folderElement, inner));
    const std::vector<XmlElement> views = exchange.selectNodes(L"//view");
    ASSERT_EQ(views.size(), 2u);
    // A record writes 23 child elements of its own; the nested view is the 24th.
    EXPECT_EQ(views[0].childElements().size(), 24u);
    EXPECT_EQ(views[1].parent(), views[0]);
    // A record made from the element's own text is the record again.
    EXPECT_EQ(viewUtf8(CRkViewPointData(views[1].xml()).ToXml()), viewUtf8(inner.ToXml()));
    // The folder's text contains the inner view as well, yet the name read must be that of the
    // outer element.
    EXPECT_EQ(CRkViewPointData(views[0].xml()).GetName(), folder.GetName());
}

}  // namespace

namespace {

// A sound perspective viewpoint looking north and down from (100, 200, 30).
CRkViewPointData perspectiveViewpoint() {
    CRkViewPointData viewpoint;
    viewpoint.Pers = 1;
    viewpoint.Org.set(100, 200, 30);
    // Vdir runs from the target to the eye, so the line of sight is its reverse, (0, 50, -20).
    // Udir is not at a right angle to it, which is allowed as long as the two are not parallel.
    viewpoint.Vdir.set(0, -50, 20);
    viewpoint.Udir.set(0, 0, 1);
    viewpoint.Hext = 40;
    viewpoint.Vext = 30;
    viewpoint.Nd = 1;
    viewpoint.Fd = 5000;
    return viewpoint;
}

// The camera file of that viewpoint named "西门", as written (GBK JSON).
std::string westGateCameraJson() {
    CRkViewPointData written = perspectiveViewpoint();
    written.SetId(L"7");
    written.SetName(L"西门");
    return platform::wideToGbk(written.ToJson());
}

// What a viewpoint record holding other values reads from a camera file of
// the given text.
CRkViewPointData readCameraFile(const TestFolder& folder, const std::string& text) {
    writeTestFile(folder / "c.json", text);
    CRkViewPointData record = distinctRecord();
    // Left at 1, the type alone would suppress the camera, and checks that expect none would pass
    // whatever the file held.
    record.type = 0;  // a viewpoint (the JSON carries no type)
    record.ReadJsonFile(folder / "c.json");
    return record;
}

}  // namespace

// A viewpoint the program wrote, then damaged in one value as a foreign
// writer or a damaged drawing leaves it: read back, it gives no camera to
// apply, where before it handed the view infinite or undefined values.
TEST(ViewPointData, DamagedCameraValuesApplyNothing) {
    const CRkViewPointData written = perspectiveViewpoint();
    const std::wstring xml = written.ToXml();
    ASSERT_TRUE(CRkViewPointData(xml).CameraToApply()) << "the undamaged copy applies";

    struct Case {
        const wchar_t* element;
        const wchar_t* attribute;
        const wchar_t* text;
        int pers;  // -1: as written
    };
    // Besides values that are not finite, such as 1e400, which exceeds the largest double, the
    // rows cover finite ones that span no picture: a window of width or height 0, an up vector of
    // length 0, a near plane at 0 in perspective, and Nd 5000 equal to Fd 5000, which leaves no
    // depth. The two rows with 0 in the last column repeat a window error for a parallel
    // viewpoint.
    const Case cases[] = {
        {L"Org", L"x", L"nan", -1},        {L"Org", L"y", L"inf", -1},        {L"Org", L"z", L"-1e999", -1},
        {L"Vdir", L"x", L"NAN", -1},       {L"Vdir", L"y", L"1e400", -1},     {L"Udir", L"z", L"-inf", -1},
        {L"Hext", L"value", L"nan", -1},   {L"Vext", L"value", L"1e999", -1}, {L"Nd", L"value", L"nan", -1},
        {L"Fd", L"value", L"inf", -1},     {L"Hext", L"value", L"1e999", 0},  {L"Hext", L"value", L"0", -1},
        {L"Vext", L"value", L"0", 0},      {L"Nd", L"value", L"5000", -1},    {L"Nd", L"value", L"0", -1},
        {L"Udir", L"z", L"0", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(viewUtf8(std::wstring(c.element) + L"/@" + c.attribute + L" = " + c.text));
        XmlDocument document;
        // The sound XML is parsed anew for each row, so damage does not pile up and every refusal
        // belongs to one value. The document is then written out and read again, which takes the
        // damage through the same reader as a real text.
        ASSERT_TRUE(document.loadXml(xml));
        XmlElement element = document.selectSingleNode(std::wstring(L"/view/") + c.element);
        ASSERT_TRUE(element);
        element.setAttribute(c.attribute, c.text);
        if (c.pers >= 0) document.selectSingleNode(L"/view/Pers").setAttribute(L"value", std::to_wstring(c.pers));
        CRkViewPointData record(document.xml());
        EXPECT_FALSE(record.CameraToApply());
    }

    // Up along the line of sight: no roll can be taken from it.
    CRkViewPointData alongSight = written;
    // This is Vdir (0, -50, 20) divided by ten, so it has a proper length and fails only because
    // it is parallel.
    alongSight.Udir.set(0, -5, 2);
    EXPECT_FALSE(alongSight.CameraToApply());
    // Large but finite coordinates still apply, unchanged.
    CRkViewPointData far = written;
    far.Org.set(4.5e6, 3.9e6, 1200);
    const std::optional<ViewCamera> camera = far.CameraToApply();
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->eye.isEqualTo(far.Org));
}

// A viewpoint in the view XML as other writers make it: a byte order mark,
// line breaks and blanks between the elements, attributes in another order,
// character references and numbers in exponent form read as the program's own.
TEST(ViewPointData, ForeignViewXmlFormsReadAsTheProgramsOwn) {
    // The GB2312 in the declaration must have no effect, because the text is already wide
    // characters. The references have to be resolved: A&#x42;C is ABC, and the two decimal ones
    // form the Chinese part of the name.
    const std::wstring foreign =
        L"\uFEFF<?xml version='1.0' encoding='GB2312'?>\r\n<view type='0' parentid='' id='A&#x42;C' name='&#35270;&#28857; &amp; 1'>\r\n"
        L"  <Pers value='1'/>\r\n  <Fd value='5E3'/>\r\n  <Nd value=' 1.0e0'/>\r\n"
        L"  <Hext value='4e1'/><Vext value='30.000'/>\r\n"
        L"  <Org z='30' y='2e2' x='100'/>\r\n  <Vdir z='20' x='-0' y='-50'/>\r\n  <Udir x='0' y='0' z='1'/>\r\n</view>\r\n";
    const CRkViewPointData record(foreign);
    EXPECT_EQ(record.GetId(), L"ABC");
    EXPECT_EQ(record.GetName(), L"视点 & 1");
    EXPECT_EQ(record.Fd, 5000);
    EXPECT_EQ(record.Nd, 1);
    EXPECT_EQ(record.Hext, 40);
    expectPoint(record.Org, 100, 200, 30, "Org");
    expectPoint(record.Vdir, 0, -50, 20, "Vdir");
    // Elements such as Td, Scale and the section box are absent from this text, and a camera comes
    // out all the same.
    const std::optional<ViewCamera> camera = record.CameraToApply();
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->eye.isEqualTo({100, 200, 30}));
}

// A package's camera file as the program writes it, then in other writers'
// forms and damaged: the foreign forms read as the written one; a copy cut
// short, or carrying a non-JSON number, changes nothing; a number too large
// for a double gives no camera to apply.
TEST(ViewPointData, CameraFilesForeignAndDamaged) {
    const std::string json = westGateCameraJson();
    TestFolder folder;
    const auto read = [&](const std::string& text) { return readCameraFile(folder, text); };
    const CRkViewPointData sound = read(json);
    ASSERT_EQ(sound.GetName(), L"西门");
    ASSERT_TRUE(sound.CameraToApply());

    // Each text holds the values of the written file in another form: the ID as the integer 7 or
    // the text "7", Pers as true or 1, and 2.0E+2 for 200. The name stays in GBK bytes, as the
    // reader expects.
    const std::string foreign[] = {
        // compact, exponents, a negative zero, CRLF line ends
        "{\"ID\":7,\"Name\":\"\xCE\xF7\xC3\xC5\",\"Pers\":true,\"Org\":[1e2,2.0E+2,3e1],\"Vdir\":[-0,-5e1,20],"
        "\"Udir\":[0,0,1],\"Hext\":4e1,\"Vext\":30.000,\"Nd\":1,\"Fd\":5e3}\r\n",
        "\r\n{ \"Fd\" : 5000 ,\r\n\t\"Vext\" : 30 , \"Hext\" : 40 , \"Nd\" : 1 , \"Udir\" : [ 0 , 0 , 1 ] ,\r\n"
        "  \"Vdir\" : [ 0 , -50 , 20 ] , \"Org\" : [ 100 , 200 , 30 ] , \"Pers\" : 1 , \"Name\" : \"\xCE\xF7\xC3\xC5\" , "
        "\"ID\" : \"7\" }\r\n",
    };
    for (const std::string& text : foreign) {
        SCOPED_TRACE(text);
        const CRkViewPointData record = read(text);
        EXPECT_EQ(record.GetId(), L"7");
        EXPECT_EQ(record.GetName(), L"西门");
        expectPoint(record.Org, 100, 200, 30, "Org");
        expectPoint(record.Vdir, 0, -50, 20, "Vdir");
        EXPECT_EQ(record.Hext, 40);
        EXPECT_EQ(record.Fd, 5000);
        EXPECT_EQ(record.Pers, 1);
        ASSERT_TRUE(record.CameraToApply());
    }

    // Cut short anywhere, or a number that is not JSON: nothing changes.
    CRkViewPointData untouched = distinctRecord();
    // The expected record must match the starting state in readCameraFile, where the type is also
    // 0.
    untouched.type = 0;
    std::vector<std::pair<std::string, std::string>> refused;
    // The JSON ends with a line break, the brace and another line break, so dropping three
    // characters removes the brace and little else. That is the cut most easily mistaken for a
    // whole file.
    for (size_t cut : {size_t(1), json.size() / 4, json.size() / 2, json.size() - 3})
        refused.emplace_back("cut at " + std::to_string(cut), json.substr(0, cut));
    for (const char* number : {"NaN", "Infinity", "-Infinity", "nan", "0x10"}) {
        std::string damaged = json;
        // The searched text is nine characters long, so the position is that of the first digit.
        // The replacement reaches up to the comma or line break, which leaves the rest of the JSON
        // as it was.
        const size_t at = damaged.find("\"Hext\" : ") + 9;
        damaged.replace(at, damaged.find_first_of(",\n", at) - at, number);
        refused.emplace_back(number, damaged);
    }
    for (const auto& [what, text] : refused) {
        SCOPED_TRACE(what);
        EXPECT_EQ(viewUtf8(read(text).ToXml()), viewUtf8(untouched.ToXml()));
    }

    // Too large for a double: whatever the reader makes of it, no camera
    // with values that are not finite is handed to the view.
    for (const char* number : {"1e400", "-1e999"}) {
        SCOPED_TRACE(number);
        std::string damaged = json;
        const size_t at = damaged.find("\"Hext\" : ") + 9;
        damaged.replace(at, damaged.find_first_of(",\n", at) - at, number);
        const std::optional<ViewCamera> camera = read(damaged).CameraToApply();
        // Either outcome is accepted: no camera, or one with finite values. Hext feeds left and
        // right directly, so an infinite width would show there.
        if (!camera) continue;
        const ViewProjection& p = camera->projection;
        for (double value : {p.left, p.right, p.bottom, p.top, p.zNear, p.zFar, camera->eye.x, camera->target.x})
            EXPECT_TRUE(std::isfinite(value));
    }
}

// A package's camera file damaged at seeded places (values made texts,
// non-JSON numbers or containers, characters put in, taken out or flipped,
// the file cut short): reading it never faults, the same bytes always read
// into the same record, a copy cut before its closing brace changes nothing,
// and whatever is read hands the view a camera of finite values or none.
TEST(ViewPointDataFuzz, DamagedCameraFilesReadTheSameEachTimeAndGiveFiniteCamerasOrNone) {
    const std::string json = westGateCameraJson();
    const size_t closing = json.rfind('}');
    ASSERT_NE(closing, std::string::npos);
    TestFolder folder;
    const auto read = [&](const std::string& text) { return readCameraFile(folder, text); };
    CRkViewPointData untouched = distinctRecord();
    untouched.type = 0;
    // This is the text of a record that took nothing from the file, and each round is measured
    // against it.
    const std::string kept = viewUtf8(untouched.ToXml());

    const char* const values[] = {"NaN", "1e400", "-1e999", "1e-400", "-0", "\"x\"", "[]", "{}", "[1,2]", "true", "null", "", "0x10"};
    const char* const markup[] = {",", "{", "}", "[", "]", "\"", ":", "\\", "\xCE", "\r\n"};
    std::mt19937 random(fuzzSeed(476));
    int changed = 0;
    for (int round = 0, rounds = fuzzRounds(1500); round < rounds; ++round) {
        // Every tenth round, the first included, is a plain cut. The remainder is at most closing
        // - 1, so the brace is never part of the copy and the file must be refused. The other
        // rounds get scattered damage.
        const std::string copy = round % 10 == 0 ? json.substr(0, random() % closing)
                                                 : damagedMarkup(json, values, markup, ":", ",}\n", 7, random);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + copy);
        const CRkViewPointData record = read(copy);
        const std::string xml = viewUtf8(record.ToXml());
        // The file is written and read a second time; a value left unset or carried over from an
        // earlier read would make the two texts differ.
        EXPECT_EQ(viewUtf8(read(copy).ToXml()), xml);
        // An object cannot be complete without its closing brace, so such a copy has to leave the
        // record as it was. Damaged copies that still have a brace may be read or refused, and no
        // claim is made about them here.
        if (copy.find('}') == std::string::npos || (copy.size() <= closing && json.compare(0, copy.size(), copy) == 0))
            EXPECT_EQ(xml, kept) << "a copy cut short changes nothing";
        changed += xml != kept;
        if (const std::optional<ViewCamera> camera = record.CameraToApply()) {
            const ViewProjection& p = camera->projection;
            // All parts of the camera are checked, since one damaged value spreads: a bad Vdir
            // reaches the target, and for a parallel viewpoint the eye too. The assertion ends the
            // test at the first bad value, with the round and its text in the trace.
            for (double value : {p.left, p.right, p.bottom, p.top, p.zNear, p.zFar, camera->eye.x, camera->eye.y,
                                 camera->eye.z, camera->target.x, camera->target.y, camera->target.z, camera->up.x,
                                 camera->up.y, camera->up.z})
                ASSERT_TRUE(std::isfinite(value));
        }
    }
    // The checks above would also hold if each copy were refused, so at least one round must have
    // changed the record for the test to mean anything.
    EXPECT_GT(changed, 0) << "no damaged copy was read: the damage is too coarse to test anything";
}
