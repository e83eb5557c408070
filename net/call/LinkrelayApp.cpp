#include "net/call/BqsDatabase.h"
#include "net/call/BqsServer.h"

// Library start-up and shut-down: the temporary-file information, then the
// HTTP and TCP transports; both transports are finished when the library
// unloads.
namespace {

struct CLinkrelayApp {
    CLinkrelayApp() {
        CBqsDatabase::Ini();
        CBqsServer::InitNet();
    }
    ~CLinkrelayApp() { CBqsServer::FinitNet(); }
};

const CLinkrelayApp theApp;

}  // namespace
