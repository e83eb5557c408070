/*
 * Lets a test run the frame without real panes and then compare what it was handed. Most commands
 * append a line of text to one ordered list, so a test can check their sequence as well as their
 * arguments. Entity sets go to a separate list in each receiver, so their order relative to the
 * commands is not kept. Queries answer from public fields, which a test fills before the frame
 * asks. No method here clears a list, not even ResetPanes, so entries pile up until the test
 * empties them.
 */
#pragma once

// Stand-ins for the main frame's docking panes in tests: each records what
// the frame hands it.

#include "viewer/panes/CFieldscopeBaseCtrl.h"
#include "viewer/shell/FramePanes.h"

#include "database/HvApInterface.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// A pane as a receiver of entity sets: records each set's size, flags and value.
class RecordingReceiver : public CFieldscopeBaseCtrl {
public:
    int64_t NotifyEntitySet(const void* payload, uint32_t flags, uint8_t value, const CFieldscopeBaseCtrl*) override {
        // The cast is unchecked: the sender must pass an HvDbObjectIdArray or null.
        const auto* ids = static_cast<const HvDbObjectIdArray*>(payload);
        // Null is logged as -1 to keep it apart from an empty array, which gives 0. Only the
        // length is kept, so the array need not outlive the call.
        sets.push_back({ids ? ids->length() : -1, flags, value});
        return 0;
    }
    void SetupPane() override {}
    void PaneHook2() override {}
    void PaneHook3() override {}
    void LayoutLinked(int32_t, int32_t) override {}
    struct Set {
        int size;
        uint32_t flags;
        uint8_t value;
        // Compares all three fields, so a test can match the whole vector against an expected
        // list.
        friend bool operator==(const Set&, const Set&) = default;
    };
    std::vector<Set> sets;
};

// The panes as the frame reaches them: records what the frame hands on.
class RecordingPanes : public FramePanes {
public:
    CFieldscopeBaseCtrl* classView() override { return &classes; }
    CFieldscopeBaseCtrl* componentView() override { return &components; }
    CFieldscopeBaseCtrl* propertiesWnd() override { return &properties; }
    // Null here means code under test must cope with this view being absent.
    CFieldscopeBaseCtrl* roamView() override { return nullptr; }
    CFieldscopeBaseCtrl* viewPointView() override { return nullptr; }
    void LoadClassificationUnderRoot(const std::wstring& xml, int form, int root) override {
        // The last number is 1 for non-empty XML and 0 for empty: form 2, root 5 and some text
        // give "insert 2 5 1".
        calls.push_back(L"insert " + std::to_wstring(form) + L" " + std::to_wstring(root) + L" " +
                        std::to_wstring(xml.size() > 0));
    }
    void LoadViewpointsXml(const std::wstring&) override { calls.push_back(L"viewpoints"); }
    void LoadRoamXml(const std::wstring&) override { calls.push_back(L"roams"); }
    void ImportEntityProperties(const std::wstring& path) override { calls.push_back(L"properties " + path); }
    void ReloadGeologyTree() override { calls.push_back(L"geology"); }
    void ResetPanes() override { calls.push_back(L"reset"); }
    std::wstring BuildProjectXml() override { return projectXml; }
    void StoreViewpoints() override { calls.push_back(L"store viewpoints"); }
    void SetDisplayMode(int mode) override { calls.push_back(L"display " + std::to_wstring(mode)); }
    void SetEditFlags(bool on) override { calls.push_back(on ? L"edit on" : L"edit off"); }
    int SetMode(uint32_t mode) override {
        calls.push_back(L"mode " + std::to_wstring(mode));
        return 1;
    }
    void AddEntityBeside(const DbObjectId& entity, const DbObjectId& beside) override {
        // Goes to its own list, leaving no entry in calls.
        besides.push_back({entity, beside});
    }
    void ShowAllItems() override { calls.push_back(L"show all"); }
    bool SelectedComponentName(std::wstring& name) override {
        // On false the caller's string is left untouched.
        if (!componentName) return false;
        name = *componentName;
        return true;
    }
    void DetachEntities(const HvDbObjectIdArray& ids) override {
        // Logs the count alone; two ids give "detach 2".
        calls.push_back(L"detach " + std::to_wstring(ids.length()));
    }
    void ReloadProjectTree(const std::wstring& path) override { calls.push_back(L"reload " + path); }
    // Hands out the member itself, so changes made through the pointer show up in the test.
    HvDbObjectIdArray* ComponentIdSet() override { return &componentIds; }
    void DeleteAllComponentItems() override { calls.push_back(L"delete component items"); }
    void AddViewpoint() override { calls.push_back(L"add viewpoint"); }
    void SaveRecordedRoam(const std::wstring& path) override { calls.push_back(L"save roam " + path); }
    std::optional<RoamPathData> SelectedRoam() override {
        // Logged although it is a query, unlike BuildProjectXml or SelectedComponentName.
        calls.push_back(L"selected roam");
        return selectedRoam;
    }

    std::vector<std::wstring> calls;
    std::wstring projectXml;
    RecordingReceiver classes, components, properties;
    // AddEntityBeside's pairs (the copy, the entity beside it).
    std::vector<std::pair<DbObjectId, DbObjectId>> besides;
    // The name SelectedComponentName answers; none: no row selected.
    std::optional<std::wstring> componentName;
    // The component list's id set.
    HvDbObjectIdArray componentIds;
    // The roam SelectedRoam answers; none: no row selected.
    std::optional<RoamPathData> selectedRoam;
};
