#pragma once

#include "database/MyClient.h"

#include <cstdint>
#include <filesystem>
#include <map>

class HvApImpDocument;
class HvDbDatabase;
class HvRxDocClient;
class HvRxDynamicLinker;
class RkGsClient;

// The database library's host client, one per process: its folders (derived
// from the library's own file), the graphics-system client, the private
// module loader and the working database made at start-up.
class MUROVANTEX_API HvRxClient : public MyClient {
public:
    // Creates the graphics-system client.
    HvRxClient();
    // Deletes the graphics-system client, the private loader and the working database.
    ~HvRxClient() override;
    HvRxClient(const HvRxClient&) = delete;
    HvRxClient& operator=(const HvRxClient&) = delete;

    RkGsClient* graphicsClient() const { return mGraphicsClient; }
    HvRxDynamicLinker* privateLinker() const { return mPrivateLinker; }
    HvDbDatabase* workingDatabase() const { return mWorkingDatabase; }
    // The single-document flag (0 at start).
    int32_t singleDocument() const { return mSingleDocument; }
    void setSingleDocument(int32_t flag) { mSingleDocument = flag; }
    // Gives the document a document client with its 800 ms wink timer and
    // its redraw worker running; a document that has one keeps it.
    void attachDocClient(HvApImpDocument* document);
    // Stops the document's client's timer and worker (waiting for the worker
    // to end) and deletes the client, when it has one.
    void detachDocClient(HvApImpDocument* document);
    // Stops every document client's timer and worker, waiting for each
    // worker to end; the clients stay with their documents until detached.
    void stopDocWorkers();
    // The document's client, or null.
    HvRxDocClient* docClientOf(const HvApImpDocument* document) const;
    // Every document with its client. The map changes only on the thread
    // that attaches and detaches, and then under hvDocFrameMutex().
    const std::map<const HvApImpDocument*, HvRxDocClient*>& docClients() const { return mDocClients; }

    // The host application object handed to hvInitialize.
    void* application() const { return mApplication; }

    // The host program's file, whose list "<program>.dlcfg" is loaded at
    // start-up: the running program unless set otherwise.
    std::filesystem::path programPath() const;
    void setProgramPath(const std::filesystem::path& path) { mProgramPath = path; }

private:
    friend void hvInitialize(void* app);
    friend void hvUninitialize();

    RkGsClient* mGraphicsClient;
    HvDbDatabase* mWorkingDatabase = nullptr;
    HvRxDynamicLinker* mPrivateLinker = nullptr;
    int32_t mSingleDocument = 0;
    void* mApplication = nullptr;
    std::filesystem::path mProgramPath;
    std::map<const HvApImpDocument*, HvRxDocClient*> mDocClients;
};

// The host client, created on first use (the library creates it when it is
// loaded and deletes it when it is unloaded).
MUROVANTEX_API HvRxClient* getHvRxClient();

// Registers the library's runtime classes, parents first (the class
// dictionary must exist); hvInitialize does this, and so may a program or a
// test that needs the classes without the rest of the start-up.
MUROVANTEX_API void hvRegisterLibraryClasses();
// Deletes the class records that hvRegisterLibraryClasses made, in the
// reverse order.
MUROVANTEX_API void hvRemoveLibraryClasses();

// Starts the library for the host program `app`: the registry, the graphics
// system and its list, the private loader, the library's classes, the
// library's and the program's module lists, and the working database.
MUROVANTEX_API void hvInitialize(void* app);
// Ends what hvInitialize started: loggers, working database, message 2 to the
// modules, the library's classes, then the modules, the graphics system and
// the registry.
MUROVANTEX_API void hvUninitialize();
