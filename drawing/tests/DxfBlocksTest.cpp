// Blocks, block references and the entity factory.

#include "DxfTestSupport.h"

#include "drawing/model/AcadBlock.h"

using namespace drawing;

// Both writers round coordinates to two decimals, so a round trip through the text is lossy:
// 12.3456 goes out as 12.35 and comes back as 12.35.
TEST(DxfBlocks, InsertFormsKeepTwoDecimals) {
    ACAD_INSERT insert;
    insert.blockName = "ARROW";
    insert.insertPoint = {12.3456, 0, 0};
    insert.rotation = 90;
    // An exact comparison, so an added, dropped or reordered group fails here. The scales were not
    // set and appear as 1.00, and no handle group is written in this form.
    EXPECT_EQ(R12Of(insert), Lines({"  0", "INSERT", "  8", "0", "  2", "ARROW", " 10", "12.35", " 20", "0.00", " 30",
                                    "0.00", " 41", "1.00", " 42", "1.00", " 50", "90.00"}));
    // The R2000 form writes the handle in upper-case hex without a prefix, 0x1F5 as "1F5". The
    // comparison covers the head of the record up to the x coordinate and leaves the rest open.
    insert.handle = 0x1F5;
    EXPECT_TRUE(R2000Of(insert).starts_with(Lines({"  0", "INSERT", "  5", "1F5", "100", "AcDbEntity", "  8", "0", "100",
                                                   "AcDbBlockReference", "  2", "ARROW", " 10", "12.35"})));
    DxfReader in(R12Of(insert));
    ACAD_INSERT read;
    ASSERT_EQ(read.ReadDxf(in), 1);
    // Exact equality holds because the text "12.35" parses to the same double as the literal.
    EXPECT_EQ(read.insertPoint.x, 12.35);
    EXPECT_EQ(read.blockName, "ARROW");
}

TEST(DxfBlocks, InsertFollowedByAttributesKeepsItsOwnValues) {
    // The ATTRIB record reuses codes 8, 2 and 10 with other values. If the insert read on past its
    // own record, its layer would become B, its name TAG and its x 99.
    DxfReader in(Lines({"  0", "INSERT", "  8", "A", "  2", "DOOR", " 10", "5", " 66", "1", "  0", "ATTRIB", "  8", "B",
                        "  2", "TAG", " 10", "99", "  0", "SEQEND", "  0", "LINE"}));
    ACAD_INSERT insert;
    ASSERT_EQ(insert.ReadDxf(in), 1);
    EXPECT_EQ(insert.layer, "A");
    EXPECT_EQ(insert.blockName, "DOOR");
    EXPECT_EQ(insert.insertPoint.x, 5.0);
}

// Code 1 with an empty value stands just before ENDBLK; reading must get past an empty line
// without losing the pairing of codes and values.
TEST(DxfBlocks, EmptyBlockReadsEmptyAndLeavesTheCursorAfterEndblk) {
    DxfReader in(Lines({"  0", "BLOCK", "  8", "0", "  2", "EMPTY", "  3", "EMPTY", " 70", "1", " 10", "1", " 20", "2",
                        " 30", "3", "  1", "", "  0", "ENDBLK", "  0", "BLOCK"}));
    ACAD_BLOCK block;
    ASSERT_EQ(block.ReadDxf(in), 1);
    EXPECT_EQ(block.name, "EMPTY");
    EXPECT_EQ(block.flags, 1);
    EXPECT_EQ(block.basePoint.z, 3.0);
    EXPECT_TRUE(block.entities.empty());
    // The reader must have consumed ENDBLK and nothing more. Had it stopped earlier the next pair
    // would be ENDBLK, and had it gone further the following BLOCK would be lost.
    int32_t code = 0;
    std::string_view value;
    in.ReadPair(code, value);
    EXPECT_EQ(value, "BLOCK");
}

TEST(DxfBlocks, BlockReadsKnownEntitiesAndPassesOverOthers) {
    // MTEXT and VIEWPORT are passed over together with their pairs, so their code 10 values must
    // not end up in a neighbouring entity. VERTEX and SEQEND belong to the polyline and do not
    // count as entities of the block, which leaves three: line, polyline and insert.
    DxfReader in(Lines({"  0", "BLOCK", "  2", "B", "  0", "LINE", " 10", "1", "  0", "MTEXT", " 10", "77", "  0",
                        "POLYLINE", "  0", "VERTEX", " 10", "2", "  0", "SEQEND", "  0", "VIEWPORT", " 10", "5", "  0",
                        "INSERT", "  2", "B", "  0", "ENDBLK", "  0", "ENDSEC"}));
    ACAD_BLOCK block;
    ASSERT_EQ(block.ReadDxf(in), 1);
    ASSERT_EQ(block.entities.size(), 3u);
    EXPECT_EQ(block.entities[0]->GetType(), kAcadLine);
    // Would be 77 if the skipped MTEXT's pairs were still applied to the line before it.
    EXPECT_EQ(static_cast<ACAD_LINE&>(*block.entities[0]).start.x, 1.0);
    EXPECT_EQ(block.entities[1]->GetType(), kAcadPolyline);
    EXPECT_EQ(static_cast<ACAD_POLYLINE&>(*block.entities[1]).vertices.size(), 1u);
    EXPECT_EQ(block.entities[2]->GetType(), kAcadInsert);
    int32_t code = 0;
    std::string_view value;
    in.ReadPair(code, value);
    EXPECT_EQ(value, "ENDSEC");
}

// Running out of text is not a failure: ReadDxf still returns 1, and the circle that was being
// read when the text ended is kept with its radius.
TEST(DxfBlocks, BlockWithoutEndblkEndsAtTheEndOfTheText) {
    DxfReader in(Lines({"  0", "BLOCK", "  2", "B", "  0", "CIRCLE", " 40", "4"}));
    ACAD_BLOCK block;
    ASSERT_EQ(block.ReadDxf(in), 1);
    ASSERT_EQ(block.entities.size(), 1u);
    EXPECT_EQ(static_cast<ACAD_CIRCLE&>(*block.entities[0]).radius, 4.0);
    EXPECT_TRUE(in.AtEnd());
}

namespace {

// Leaves lines + 1 entities: the lines, whose start.x equals their index, then an empty polyline.
// Tests below rely on this order; with lines = 2 the polyline is entities[2], and its SEQEND comes
// last before ENDBLK.
void fillBlock(ACAD_BLOCK& block, int lines) {
    block.name = "B";
    block.layer = "L";
    for (int i = 0; i < lines; ++i) {
        auto line = std::make_unique<ACAD_LINE>();
        line->start.x = i;
        block.entities.push_back(std::move(line));
    }
    block.entities.push_back(std::make_unique<ACAD_POLYLINE>());
}

}  // namespace

TEST(DxfBlocks, BlockFormsAndHandleNumbering) {
    ACAD_BLOCK block;
    fillBlock(block, 2);
    std::string r12 = R12Of(block);
    EXPECT_TRUE(r12.starts_with(Lines({"  0", "BLOCK", "  8", "L", "  2", "B", " 70", "0", " 10", "0.00", " 20", "0.00",
                                       " 30", "0.00", "  1", "", "  0", "LINE"})));
    EXPECT_TRUE(r12.ends_with("  0\nSEQEND\n  0\nENDBLK\n"));
    // Code 5 carries the handle, which the R12 form leaves out for the block and its entities
    // alike.
    EXPECT_FALSE(Contains(r12, "  5\n"));

    block.handle = 0x100;
    std::string text;
    DxfWriter out(&text);
    // This start value plays no part in the numbering, which begins at block.handle; the writer
    // stores the next free handle here.
    uint32_t next = 0;
    block.WriteR2000Block(out, &next);
    // Handles are dealt in writing order: the block takes 0x100, its three entities 0x101 to 0x103
    // and ENDBLK 0x104, so 0x105 is the next free one. The block's own handle is moved on to that
    // value as well, so writing it again would start from 0x105.
    EXPECT_EQ(next, 0x100u + 2 + 3);
    EXPECT_EQ(block.handle, next);
    EXPECT_EQ(block.entities[0]->handle, 0x101u);
    EXPECT_EQ(block.entities[2]->handle, 0x103u);
    // Base point coordinates have six decimals here, against two in the block's R12 form.
    EXPECT_TRUE(text.starts_with(Lines({"  0", "BLOCK", "  5", "100", "100", "AcDbEntity", "  8", "L", "100",
                                        "AcDbBlockBegin", "  2", "B", " 70", "0", " 10", "0.000000"})));
    EXPECT_TRUE(text.ends_with(Lines({"  0", "ENDBLK", "  5", "104", "100", "AcDbEntity", "  8", "L", "100",
                                      "AcDbBlockEnd"})));
    // The general R2000 form of a block is empty; its text comes from WriteR2000Block, which needs
    // the handle counter.
    EXPECT_EQ(R2000Of(block), "");
}

TEST(DxfBlocks, CopyIsDeepAndKeepsItsOwnHandle) {
    DXF drawing;
    ACAD_BLOCK source;
    fillBlock(source, 2);
    // Just the first entity gets an owner, so the test can tell a copied owner from one that
    // CopyFrom sets itself: the polyline's must stay null.
    source.entities[0]->owner = &drawing;
    source.basePoint = {1, 2, 3};
    source.id = 4;
    ACAD_BLOCK copy;
    uint32_t ownHandle = copy.handle;
    copy.CopyFrom(source);
    EXPECT_NE(copy.handle, source.handle);
    EXPECT_NE(copy.handle, ownHandle);  // the reset drew a fresh one
    EXPECT_EQ(copy.name, "B");
    EXPECT_EQ(copy.basePoint.y, 2.0);
    EXPECT_EQ(copy.id, 4u);
    ASSERT_EQ(copy.entities.size(), 3u);
    EXPECT_NE(copy.entities[0].get(), source.entities[0].get());
    EXPECT_EQ(copy.entities[0]->owner, &drawing);
    // Unlike the block, the contained entities keep the handles of their sources, so source and
    // copy share these numbers.
    EXPECT_EQ(copy.entities[0]->handle, source.entities[0]->handle);
    EXPECT_EQ(copy.entities[2]->owner, nullptr);
    // Destroying the source's entities shows that the copy holds its own; shared pointers to them
    // would dangle in the next line.
    source.entities.clear();
    EXPECT_EQ(static_cast<ACAD_LINE&>(*copy.entities[1]).start.x, 1.0);
}

TEST(DxfBlocks, FactoryMakesEachClassAndRefusesMismatches) {
    ACAD_POINT point;
    ACAD_LINE line;
    ACAD_TEXT text;
    ACAD_CIRCLE circle;
    ACAD_ARC arc;
    ACAD_POLYLINE polyline;
    ACAD_SOLID solid;
    ACAD_3DFACE face;
    ACAD_INSERT insert;
    // The position in this array is the type code, from 0 for the point to 8 for the insert.
    // Reordering it breaks the loop below.
    const ACAD_ENTITY* sources[] = {&point, &line, &text, &circle, &arc, &polyline, &solid, &face, &insert};
    for (int code = 0; code <= 8; ++code) {
        auto made = CloneEntity(code, *sources[code]);
        ASSERT_TRUE(made) << code;
        EXPECT_EQ(made->GetType(), code);
    }
    // Code 1 asks for a line but the source is a point, so the result is null. The codes 13 and -1
    // lie outside the range the loop covers and are refused too.
    EXPECT_FALSE(CloneEntity(1, point));
    EXPECT_FALSE(CloneEntity(13, ACAD_BLOCK()));
    EXPECT_FALSE(CloneEntity(-1, point));
}

// The insert refers to its block by name, so a block naming itself must not send reading, copying
// or writing into endless recursion.
TEST(DxfBlocks, SelfReferencingBlockIsReadCopiedAndWrittenOnce) {
    DxfReader in(Lines({"  0", "BLOCK", "  2", "SELF", "  0", "INSERT", "  2", "SELF", "  0", "ENDBLK"}));
    ACAD_BLOCK block;
    ASSERT_EQ(block.ReadDxf(in), 1);
    ACAD_BLOCK copy;
    copy.CopyFrom(block);
    ASSERT_EQ(copy.entities.size(), 1u);
    std::string form = R12Of(copy);
    // Counting the letter works because no other word in this block's text, such as BLOCK, SELF or
    // ENDBLK, contains a capital I.
    EXPECT_EQ(std::count(form.begin(), form.end(), 'I'), 1);  // one INSERT record
}
