#pragma once

#include <cstdint>
#include <string>

// The main frame's messages, as synchronous calls on the frame: the
// document, the database reactor, the importers and the panes tell the
// frame what to hand on to the panes and show in the status bar. Texts are
// owned by the caller and live only for the call.
class FrameMessages {
public:
    virtual ~FrameMessages() = default;

    // The project XML of a classification tree; `flags` bit 0 picks the
    // tree's loading form, bit 5 the root "Tarnel地质BIM模型", else bit 4 the
    // root "BIM模型" (document open sends 16, imports 17 and 32).
    virtual int OnProjectXml(uint32_t flags, const std::wstring& xml) = 0;
    // The progress display: step 0 starts it with `total` steps (-1: a bar
    // without steps), a step above 0 moves it and shows `text`, -1 ends it;
    // other negative steps do nothing.
    virtual int OnProgress(int32_t step, int32_t total, const std::wstring& text) = 0;
    // A property file (or folder) to import.
    virtual int OnPropertyFile(const std::wstring& path) = 0;
    // The viewpoint exchange XML of a drawing.
    virtual int OnViewpointXml(const std::wstring& xml) = 0;
    // The roaming exchange XML of a drawing.
    virtual int OnRoamXml(const std::wstring& xml) = 0;
    // Reload the geology tree of the classification pane from its file.
    virtual int OnReloadGeologyTree() = 0;
    // Shows `text` in the status bar; a frame without one ignores it.
    virtual void OnStatusText(const std::wstring& text) { (void)text; }
};

// The message numbers the frame's calls stand for (WM_USER + 600 to 605).
inline constexpr uint32_t kFrameMessageProjectXml = 1624;
inline constexpr uint32_t kFrameMessageProgress = 1625;
inline constexpr uint32_t kFrameMessagePropertyFile = 1626;
inline constexpr uint32_t kFrameMessageViewpointXml = 1627;
inline constexpr uint32_t kFrameMessageRoamXml = 1628;
inline constexpr uint32_t kFrameMessageGeologyTree = 1629;
