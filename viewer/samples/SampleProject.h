#pragma once

#include <filesystem>
#include <string>
#include <vector>

class HvDbDatabase;

// The viewer's sample project: a small excavation site built from the
// project's own shapes — a triangle-mesh ground surface, three strata as
// half-transparent boxes, the four walls of a pit and six boreholes as
// cylinders. Every entity carries an "ID" (a GUID text) and a "名称"; the
// drawing's "Construct" record holds a classification of them by kind.

// One entity of the sample, as its "名称" and classification group name it.
struct SampleProjectEntity {
    std::wstring name;
    std::wstring group;
};

// The sample's entities in drawing order.
const std::vector<SampleProjectEntity>& sampleProjectEntities();

// Adds the sample's entities, their texts and the classification record to
// the database, which must be the working database. False when an entity
// could not be added.
bool addSampleProject(HvDbDatabase* db);

// Adds `count` small boxes in a grid (for timing opens of large models);
// with `classes` above 0 the "Construct" record files them in that many
// classes of consecutive boxes under one project node.
bool addSampleBoxGrid(HvDbDatabase* db, int count, int classes = 0);
