#pragma once

#include "database/RkDbEntity.h"
#include "modules/timeaxis/ClipstoreExport.h"

#include <memory>
#include <string>
#include <vector>

class HvVideo;

// Makes videos from numbered bitmap images by running the encoder program
// "ffmpeg" (looked up in PATH) as a child process. Owns the videos it creates.
class CLIPSTORE_API HvMediaManager : public RkDbEntity {
    HVRX_DECLARE_MEMBERS(HvMediaManager)

public:
    HvMediaManager();
    // Deletes the videos it created.
    ~HvMediaManager() override;
    HvMediaManager(const HvMediaManager&) = delete;
    HvMediaManager& operator=(const HvMediaManager&) = delete;

    // A new video with the default settings and `formatFile` as its image
    // prefix, appended to the list; the manager keeps it.
    HvVideo* CreateVideo(const std::wstring& formatFile);
    // Encodes the first video's images into `output` and waits for the
    // encoder to end through the prompt sink's cancellable wait, so the user
    // interface stays responsive and the user may stop it. Nothing without a
    // video. A cancelled encoder is ended and the file it left at `output`
    // removed; an encoder that cannot be started, or ends with another exit
    // code than 0, is logged and reported in a message box (with the exit
    // code), and a file it left unfinished removed. An `output` it never
    // touched stays as it was.
    void DeriveVideo(const std::wstring& output);
    // The encoder's arguments (after the program name) for `video` and `output`.
    static std::vector<std::string> EncoderArguments(const HvVideo& video, const std::wstring& output);
    // Has no effect.
    void AddAudio(const HvVideo*, const std::wstring&) {}
    // Null for every name.
    HvVideo* GetVideo(const std::wstring&) const { return nullptr; }
    // False.
    bool Rebuild(int) { return false; }
    // The number of videos and the video at `index` (null outside).
    int GetVideoCount() const { return static_cast<int>(mVideos.size()); }
    HvVideo* GetVideoAt(int index) const;

private:
    std::vector<std::unique_ptr<HvVideo>> mVideos;
};
