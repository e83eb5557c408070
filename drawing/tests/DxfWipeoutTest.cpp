// Wipeouts: building, copying, moving and the R2000 form.

#include "DxfTestSupport.h"

using namespace drawing;

// A wipeout keeps its lower left corner as insertPoint and its vertices as offsets from it, so
// each expected value below is a given coordinate less the smallest one on that axis.
TEST_F(DxfTest, WipeoutsAreStoredFromTheirLowerLeftCorner) {
    DXF drawing;
    drawing.NewDxf();
    drawing.SetEntityId(8);
    // The corners come upper right first. The lower left is (4, 5), so the offsets are 10 - 4 = 6
    // and 20 - 5 = 15, and the given corner order is kept in clipX and clipY.
    ACAD_WIPEOUT* rect = drawing.AddWipeoutRectD(10, 20, 4, 5, "0", "BYLAYER");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->clipType, 1);
    EXPECT_EQ(rect->clipX, (std::vector<double>{6, 0}));
    EXPECT_EQ(rect->clipY, (std::vector<double>{15, 0}));
    EXPECT_EQ(rect->insertPoint[0], 4.0f);
    EXPECT_EQ(rect->insertPoint[1], 5.0f);
    EXPECT_EQ(rect->uVector[0], 6.0f);
    EXPECT_EQ(rect->vVector[1], 15.0f);
    EXPECT_EQ(rect->vVector[0], 0.0f);
    EXPECT_EQ(rect->color, 256);
    EXPECT_EQ(rect->id, 8u);
    EXPECT_EQ(rect->GetType(), kAcadWipeout);

    ACAD_WIPEOUT* polygon = drawing.AddWipeoutF({1, 3, 3}, {1, 1, 4}, "0", "3");
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->clipType, 2);
    EXPECT_EQ(polygon->clipX, (std::vector<double>{0, 2, 2}));
    EXPECT_EQ(polygon->clipY, (std::vector<double>{0, 0, 3}));
    EXPECT_EQ(polygon->insertPoint[0], 1.0f);
    EXPECT_EQ(polygon->color, 3);

    // Fewer y than x values: only whole vertices.
    ACAD_WIPEOUT* cut = drawing.AddWipeoutD({0, 1, 2}, {0, 1}, "0", "1");
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->clipX.size(), 2u);
    // An unknown layer shows one error box and adds nothing, so the count below stays at the three
    // wipeouts made before.
    EXPECT_EQ(drawing.AddWipeoutRectF(0, 0, 1, 1, "NOLAYER", "1"), nullptr);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Layer Name Error !"}));
    EXPECT_EQ(drawing.entities.size(), 3u);
}

TEST_F(DxfTest, WipeoutR2000FormRepeatsTheFirstVertex) {
    DXF drawing;
    drawing.NewDxf();
    ACAD_WIPEOUT* wipeout = drawing.AddWipeoutD({1, 3, 3}, {1, 1, 4}, "0", "BYLAYER");
    // A fixed handle makes the expected text predictable: 200 for the entity and 201 in its group
    // 330.
    wipeout->handle = 0x200;
    const std::string text = R2000Of(*wipeout);
    EXPECT_TRUE(text.starts_with(Lines({"  0", "WIPEOUT", "  5", "200", "  330", "201", "100", "AcDbEntity", "  8", "0",
                                        " 62", "256", "100", "AcDbWipeout", "90", "0", " 10", "1.000000"})));
    // Group 91 counts the repeated vertex: three given vertices are written as four.
    EXPECT_TRUE(Contains(text, Lines({"340", "0", " 70", "7", " 280", "0", " 281", "50", " 282", "50", " 283", "0",
                                      "360", "0", " 71", "2", " 91", "4", " 14", "0.000000", " 24", "0.000000"})));
    EXPECT_TRUE(text.ends_with(Lines({" 14", "2.000000", " 24", "3.000000", " 14", "0.000000", " 24", "0.000000"})));
    // Writing moves the handle on past 200 and 201, so a second write would give other text.
    EXPECT_EQ(wipeout->handle, 0x202u);

    // A rectangle (71 is 1) is written as its two corners, without a repeated first vertex.
    ACAD_WIPEOUT* rect = drawing.AddWipeoutRectD(0, 0, 2, 2, "0", "1");
    EXPECT_TRUE(R2000Of(*rect).ends_with(Lines({" 71", "1", " 91", "2", " 14", "0.000000", " 24", "0.000000", " 14",
                                                "2.000000", " 24", "2.000000"})));
    EXPECT_EQ(R12Of(*rect), "");
}

TEST_F(DxfTest, WipeoutsCopyMoveAndMerge) {
    DXF source;
    source.NewDxf();
    ACAD_WIPEOUT* wipeout = source.AddWipeoutD({1, 3, 3}, {1, 1, 4}, "0", "2");
    wipeout->SetExValue1(4);
    DXF target;
    target.NewDxf();
    // Turned by 90 degrees, the insertion point (1, 1) becomes (-1, 1), and the shift by 10 in x
    // gives (9, 1).
    ASSERT_EQ(target.MergeDrawingAt(source, 10, 0, 90, 0, 0), 1);
    ASSERT_EQ(target.entities.size(), 1u);
    auto& moved = dynamic_cast<ACAD_WIPEOUT&>(*target.entities[0]);
    EXPECT_NEAR(moved.insertPoint[0], 9, 1e-5);
    EXPECT_NEAR(moved.insertPoint[1], 1, 1e-5);
    // Offsets are turned but not shifted: (2, 0) becomes (0, 2).
    EXPECT_NEAR(moved.clipX[1], 0, 1e-6);
    EXPECT_NEAR(moved.clipY[1], 2, 1e-6);
    EXPECT_EQ(moved.exValue1, 4u);
    EXPECT_EQ(moved.color, 2);
    // The copy must belong to the drawing that now holds it, not to the source.
    EXPECT_EQ(moved.owner, &target);
}
