#include "database/HvRxDocClient.h"

#include "database/HvApDocImpManager.h"
#include "database/HvApImpDocument.h"
#include "database/HvRxClient.h"
#include "database/KtWideCopy.h"

HvRxDocClient::HvRxDocClient() : mWorkerRecord(std::make_shared<HvRxDocWorkerRecord>()) {}

HvRxDocClient::~HvRxDocClient() {
    // No timer fires for a client that is gone, and no worker outlives it.
    stopTimer();
    stopWorker();
    // A scene-change hold still in force keeps the record: its end must not
    // set the event that goes with this client.
    mWorkerRecord->setWakeEvent(nullptr);
}

void HvRxDocClient::setPoint(double x, double y, double z) {
    mPoint[0] = x;
    mPoint[1] = y;
    mPoint[2] = z;
}

void HvRxDocClient::setAppName(const wchar_t* name) { ktCopyBounded(mAppName, kAppNameCapacity, name); }

void HvRxDocClient::reset() {
    mSelection.clear();
    mHide.clear();
    mUnselection.clear();
    mUnhide.clear();
    mWink.clear();
    mUnwink.clear();
    mAppName[0] = L'\0';
}

HvRxDocClient* hvCurrentDocClient() {
    HvApImpDocument* document = HvApImpDocument::cast(hvCurrentDocument());
    return document ? getHvRxClient()->docClientOf(document) : nullptr;
}
