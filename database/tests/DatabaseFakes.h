#pragma once

#include "database/RkDbEntity.h"
#include "database/RkGsModel.h"

#include <string>
#include <vector>

// A graphics model that records the calls the database makes, by entity id
// or object id, and empties the lists it is handed as the real one does.
class RecordingGsModel : public RkGsModel {
public:
    bool addSceneGraphRoot(RkGiDrawable*) override {
        mCalls.push_back("root");
        return false;
    }
    bool eraseSceneGraphRoot() override { return true; }
    bool eraseSceneGraphRoot(RkGiDrawable*) override { return true; }
    bool add(RkGiDrawable* drawable) override { return record("add", drawable); }
    bool modi(RkGiDrawable* drawable) override { return record("modi", drawable); }
    bool erase(RkGiDrawable* drawable) override { return record("erase", drawable); }
    bool onadd(RkGiDrawable* drawable) override { return record("onadd", drawable); }
    bool DealEntArrRelation(KtArray<RkDbObject*>& objects) override {
        mCalls.push_back("objects " + std::to_string(objects.length()));
        objects.removeAll();
        return true;
    }
    bool DealEntArrRelation(KtArray<RkDbEntity*>& entities) override {
        mCalls.push_back("entities " + std::to_string(entities.length()));
        entities.removeAll();
        return true;
    }
    bool changeContextByGsModel(RkGsModel*) override { return true; }
    RkGiWorldDraw* GiWorldDraw() override { return nullptr; }
    bool StartingMySelf() override {
        mCalls.push_back("starting");
        return true;
    }
    bool EndingMySelf() override {
        mCalls.push_back("ending");
        return true;
    }
    void* DealSingleEntRelation(RkDbEntity*) override { return nullptr; }
    bool createGsNode(RkGiDrawable*) override { return true; }

    std::vector<std::string> mCalls;

private:
    bool record(const char* what, RkGiDrawable* drawable) {
        auto* object = dynamic_cast<RkDbObject*>(drawable);
        mCalls.push_back(std::string(what) + " " + std::to_string(object ? object->objectId().asIntId() : -1));
        return true;
    }
};
