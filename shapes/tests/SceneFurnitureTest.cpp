/*
 * Checks the shapes that dress a scene: the generic shape, light, text, eye point, shadow and sign
 * base. The tests set fields, compare the filed bytes or the recorded geometry calls with literal
 * values, then in most cases load the record into a new object and read the fields back. Base
 * shape bytes come first in a record, so tail cuts them off before a shape's own part is compared.
 * Some values are deliberately not filed, and those must come back as defaults.
 */
#include "SolidpartsTestSupport.h"

#include "database/RkDbExtents.h"
#include "shapes/HvSpEyePoint.h"
#include "shapes/HvSpLight.h"
#include "shapes/HvSpShadow.h"
#include "shapes/HvSpShape.h"
#include "shapes/HvSpSignBase.h"
#include "shapes/HvSpText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

// Reads row 3, columns 0 to 2. A matrix holding its translation in the last column would give
// 0,0,0 here.
std::string matrixTranslation(const RkGeMatrix& matrix) {
    return pointText(RkGePoint(matrix(3, 0), matrix(3, 1), matrix(3, 2)));
}

TEST(SceneFurnitureTest, GenericShapeReadsMatrixOfVersionOneAndWritesVersionTwo) {
    HvSpShape shape;
    EXPECT_TRUE(shape.GetHvDbShapeMartix() == RkGeMatrix());
    std::vector<uint8_t> base = shapeBaseRecord();
    // The shape's own part is just the version number; version 2 adds no matrix after it.
    EXPECT_EQ(tail(recordOf(shape), base.size()), Bytes().i16(2).bytes());

    // Translation (7, 8, 9) in the fourth row.
    Bytes translated;
    // Version 1 is followed by 16 doubles, row by row. The reader must still accept them, because
    // records in that layout carry the matrix here.
    translated.raw(base).i16(1);
    const double values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    for (double value : values) translated.f64(value);
    RkDbFileMemFiler filer;
    loadFiler(filer, translated.bytes());
    HvSpShape read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(matrixTranslation(read.GetHvDbShapeMartix()), "7,8,9");

    RkDbFileMemFiler v2;
    loadFiler(v2, recordOf(shape));
    HvSpShape readV2;
    ASSERT_EQ(readV2.fileIn(&v2), Vand::eOk);
    EXPECT_TRUE(readV2.GetHvDbShapeMartix() == RkGeMatrix());

    RkDbFileMemFiler v3;
    loadFiler(v3, Bytes().raw(base).i16(3).bytes());
    EXPECT_EQ(HvSpShape().fileIn(&v3), Vand::eNewerVersion);
}

TEST(SceneFurnitureTest, NewLightDefaultsRecordAndBounds) {
    HvSpLight light;
    EXPECT_EQ(light.GetLightType(), kDirectionalLight);
    EXPECT_EQ(light.GetLightNumber(), -1);
    EXPECT_EQ(light.GetIsShowGeo(), 1);
    EXPECT_EQ(light.GetCutOff(), 0);
    EXPECT_EQ(pointText(light.GetLightDiffuse()), "0,0,0");

    std::vector<uint8_t> base = shapeBaseRecord();
    // The extra 2 bytes skipped are the version number of the generic shape, which the light files
    // before its own part. The rest is 2 for the light's version, 24 for the position, 8 for
    // luminance, 1 for the type, 40 for five doubles, 96 for four points and 8 for two 4-byte
    // integers: 179.
    std::vector<uint8_t> own = tail(recordOf(light), base.size() + 2);
    EXPECT_EQ(own.size(), 179u);

    // The position plays no part in the bounds: even at 100,100,100 the answer is the same fixed
    // pair, with the minimum above the maximum.
    light.SetPosition(RkGePoint(100, 100, 100));
    RkDbExtents extents;
    EXPECT_TRUE(light.subGetBounds(extents));
    EXPECT_EQ(pointText(extents.minPoint()), "1,1,1");
    EXPECT_EQ(pointText(extents.maxPoint()), "0,0,0");
}

TEST(SceneFurnitureTest, LightPositionMovesShapeMatrixAndFieldsRoundTrip) {
    HvSpLight light;
    // One call must update both the light's own position and the translation of the shape matrix,
    // so the two cannot drift apart.
    light.SetPosition(RkGePoint(5, 6, 7));
    EXPECT_EQ(pointText(light.GetPosition()), "5,6,7");
    EXPECT_EQ(matrixTranslation(light.GetHvDbShapeMartix()), "5,6,7");
    light.SetLightType(kSpotLight);
    light.SetLuminance(0.5);
    light.SetConstantAttenuation(1);
    light.SetLinearAttenuation(2);
    light.SetQuadraticAttenuation(3);
    light.SetSpotCutoff(30);
    light.SetSpotExponent(4);
    light.SetDirection(RkGePoint(0, 0, -1));
    light.SetLightAmbint(RkGePoint(0.1, 0.2, 0.3));
    light.SetLightDiffuse(RkGePoint(0.4, 0.5, 0.6));
    light.SetLightSpe(RkGePoint(0.7, 0.8, 0.9));
    light.SetIsShowGeo(0);

    std::vector<uint8_t> base = shapeBaseRecord();
    std::vector<uint8_t> own = tail(recordOf(light), base.size() + 2);
    // Distinct values show up any two fields that change places. The four 0xFF bytes are the light
    // number -1, still unassigned because the light was never drawn, and the last four are the
    // show flag, set to 0.
    EXPECT_EQ(own, Bytes()
                       .i16(1)
                       .point(5, 6, 7)
                       .f64(0.5)
                       .raw({1})
                       .f64(1)
                       .f64(2)
                       .f64(3)
                       .f64(30)
                       .f64(4)
                       .point(0, 0, -1)
                       .point(0.1, 0.2, 0.3)
                       .point(0.4, 0.5, 0.6)
                       .point(0.7, 0.8, 0.9)
                       .raw({0xFF, 0xFF, 0xFF, 0xFF})
                       .raw({0, 0, 0, 0})
                       .bytes());

    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(light));
    HvSpLight read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(read.GetLightType(), kSpotLight);
    EXPECT_EQ(read.GetExponent(), 4);
    EXPECT_EQ(read.GetQuadraticAttenuation(), 3);
    EXPECT_EQ(pointText(read.GetLightSpe()), "0.7,0.8,0.9");
    EXPECT_EQ(read.GetIsShowGeo(), 0);
    EXPECT_EQ(read.GetLightNumber(), -1);
}

TEST(SceneFurnitureTest, LightNumberIsAssignedAtFirstDrawAndKept) {
    HvSpLight light;
    light.SetPosition(RkGePoint(1, 2, 3));
    ArgumentRecordingDraw draw;
    // A light numbered -1 takes its number from the drawing at its first draw. The second draw
    // must keep 3 rather than ask for another, and each draw records one light call.
    draw.mGeometry.mNextLightNumber = 3;
    EXPECT_EQ(light.subWorldDraw(&draw), 1);
    EXPECT_EQ(light.GetLightNumber(), 3);
    light.subWorldDraw(&draw);
    ASSERT_EQ(draw.calls().size(), 2u);
    EXPECT_EQ(draw.calls()[1],
              "light(1,2,3 1,3,0 0,0,0 0,0,0 0,0,0 t=0,0,0 0,0,0,0,0 0,0,0)");

    // The number is filed and copied with the light, so a reloaded light already has 3 and does
    // not start again from -1.
    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(light));
    HvSpLight read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_EQ(read.GetLightNumber(), 3);
    HvSpLight copy(read);
    EXPECT_EQ(copy.GetLightNumber(), 3);
}

TEST(SceneFurnitureTest, TextDrawsFilesAndCutsLongStoredTexts) {
    HvSpText text;
    wchar_t font[] = L"simhei.ttf";
    wchar_t content[] = L"Borehole 7";
    text.FontName(font);
    text.FontSize(12);
    text.ConText(content);
    text.setPos(RkGePoint(1, 2, 3));
    // The alignment appears in the recorded call as 4, between the content and the position.
    text.TextType(kCenterCenter);
    ArgumentRecordingDraw draw;
    EXPECT_EQ(text.subWorldDraw(&draw), 1);
    EXPECT_EQ(draw.calls(), (Calls{"text(simhei.ttf 12 Borehole 7 4 1,2,3)"}));

    std::vector<uint8_t> base = shapeBaseRecord();
    EXPECT_EQ(tail(recordOf(text), base.size()), Bytes().i16(1).str(u"simhei.ttf").i16(12).str(u"Borehole 7").bytes());
    RkDbFileMemFiler filer;
    loadFiler(filer, recordOf(text));
    HvSpText read;
    ASSERT_EQ(read.fileIn(&filer), Vand::eOk);
    EXPECT_STREQ(read.FontName(), L"simhei.ttf");
    EXPECT_EQ(read.FontSize(), 12);
    EXPECT_STREQ(read.ConText(), L"Borehole 7");
    // Position and alignment are not in the record, which holds font name, size and content after
    // the version. A reloaded text therefore has the defaults until its owner sets them again.
    EXPECT_EQ(pointText(read.Position()), "0,0,0");
    EXPECT_EQ(read.TextType(), kLeftBaseLine);

    std::u16string longFont(40, u'f');
    std::u16string longContent(300, u'c');
    RkDbFileMemFiler damaged;
    // The font name keeps 14 characters and the content 252. The reader must still consume all 40
    // characters of the long font name; otherwise the size 9 would be read from the middle of the
    // text.
    loadFiler(damaged, Bytes().raw(base).i16(1).str(longFont).i16(9).str(longContent).bytes());
    HvSpText cut;
    ASSERT_EQ(cut.fileIn(&damaged), Vand::eOk);
    EXPECT_EQ(std::wstring(cut.FontName()), std::wstring(14, L'f'));
    EXPECT_EQ(cut.FontSize(), 9) << "fields after a long text are still read in place";
    EXPECT_EQ(std::wstring(cut.ConText()), std::wstring(252, L'c'));
    // Setting cuts to the fields as reading does; null empties them.
    std::wstring tooLong(300, L'g');
    cut.FontName(tooLong.c_str());
    cut.ConText(tooLong.c_str());
    EXPECT_EQ(std::wstring(cut.FontName()), std::wstring(14, L'g'));
    EXPECT_EQ(std::wstring(cut.ConText()), std::wstring(252, L'g'));
    cut.FontName(nullptr);
    EXPECT_STREQ(cut.FontName(), L"");

    RkDbExtents extents;
    EXPECT_TRUE(text.subGetBounds(extents));
}

TEST(SceneFurnitureTest, EyePointShadowAndSignBase) {
    HvSpEyePoint eye;
    eye.setView(RkGePoint(1, 2, 3), RkGePoint(4, 5, 6), RkGeVector(0, 0, 1));
    RkDbFileMemFiler filer;
    ASSERT_EQ(eye.fileOut(&filer), Vand::eOk);
    std::vector<uint8_t> record = recordOf(eye);
    std::vector<uint8_t> expected = Bytes().i16(1).point(1, 2, 3).point(4, 5, 6).point(0, 0, 1).bytes();
    // The sizes are unsigned, so a record shorter than the expected part would wrap the
    // subtraction below into a huge offset. Counting back from the end compares the last 74 bytes:
    // a 2-byte version and three points of 24.
    ASSERT_GE(record.size(), expected.size());
    EXPECT_EQ(tail(record, record.size() - expected.size()), expected);
    RkDbFileMemFiler in;
    loadFiler(in, record);
    HvSpEyePoint read;
    ASSERT_EQ(read.fileIn(&in), Vand::eOk);
    EXPECT_EQ(pointText(RkGePoint(read.upVector().x, read.upVector().y, read.upVector().z)), "0,0,1");
    EXPECT_EQ(pointText(read.target()), "4,5,6");

    HvSpShadow shadow;
    ArgumentRecordingDraw shadowDraw;
    EXPECT_EQ(shadow.subWorldDraw(&shadowDraw), 1);
    EXPECT_EQ(shadowDraw.calls(), (Calls{"shadowScene"}));
    // A shadow has no fields of its own, not even a version number, so its record equals the base
    // record.
    EXPECT_EQ(recordOf(shadow), shapeBaseRecord());

    HvSpSignBase sign;
    sign.MartixInsert(RkGePoint(9, 8, 7));
    ArgumentRecordingDraw signDraw;
    // A result of 0 from the drawing shows that the sign passes it on instead of answering a fixed
    // 1.
    signDraw.mGeometry.mResult = 0;
    EXPECT_EQ(sign.subWorldDraw(&signDraw), 0) << "answers the drawing's own result";
    EXPECT_EQ(signDraw.calls(), (Calls{"signBase(9,8,7)"}));
    EXPECT_EQ(tail(recordOf(sign), shapeBaseRecord().size()), Bytes().i16(1).point(9, 8, 7).bytes());
    RkDbFileMemFiler signIn;
    loadFiler(signIn, recordOf(sign));
    HvSpSignBase readSign;
    ASSERT_EQ(readSign.fileIn(&signIn), Vand::eOk);
    EXPECT_EQ(pointText(readSign.MartixInsert()), "9,8,7");
}

}  // namespace
