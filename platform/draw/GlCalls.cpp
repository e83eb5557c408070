/*
 * Supplies OpenGL entry points through a table of function pointers, so nothing here links against
 * libGL directly. An installed table takes precedence; otherwise the first request loads the
 * library and binds its symbols, once per process. Binding is all or nothing: one missing symbol
 * makes the system table unavailable for good.
 */
#include "platform/draw/GlCalls.h"

#include "platform/os/DynamicLibrary.h"

#include <mutex>

namespace platform::draw {

namespace {

struct SystemGl {
    std::once_flag once;
    GlCalls calls{};
    bool loaded = false;
};

SystemGl& systemGl() {
    static SystemGl gl;
    return gl;
}

// Borrowed, not copied: an installed table must stay alive until another one, or null, replaces
// it.
const GlCalls* g_installedGlCalls = nullptr;

// glXGetCurrentContext through the loaded library.
void* (*g_currentGlxContext)() = nullptr;

// A plain function without captures, because the table stores a bare function pointer. That is why
// the GLX pointer is a global and not a member of SystemGl.
bool systemHasCurrentContext() { return g_currentGlxContext != nullptr && g_currentGlxContext() != nullptr; }

template <class F>
bool bindGlSymbol(void* handle, const char* name, F& target) {
    // The target is overwritten even when the lookup fails, leaving null there.
    target = reinterpret_cast<F>(platform::librarySymbol(handle, name));
    return target != nullptr;
}

void loadSystemGl(SystemGl& gl) {
    void* handle = platform::openLibraryHandle("libGL.so.1");
    if (handle == nullptr) return;
    GlCalls& c = gl.calls;
    // Signatures of the fixed-function calls with plain C types.
    bool ok = bindGlSymbol(handle, "glXGetCurrentContext", g_currentGlxContext);
    // The bind call stands left of `&&`, so the remaining symbols are still looked up after one
    // has failed.
    ok = bindGlSymbol(handle, "glGenLists", c.genLists) && ok;
    ok = bindGlSymbol(handle, "glDeleteLists", c.deleteLists) && ok;
    ok = bindGlSymbol(handle, "glNewList", c.newList) && ok;
    ok = bindGlSymbol(handle, "glEndList", c.endList) && ok;
    ok = bindGlSymbol(handle, "glBegin", c.begin) && ok;
    ok = bindGlSymbol(handle, "glEnd", c.end) && ok;
    ok = bindGlSymbol(handle, "glVertex2d", c.vertex2d) && ok;
    ok = bindGlSymbol(handle, "glTranslatef", c.translatef) && ok;
    ok = bindGlSymbol(handle, "glRotatef", c.rotatef) && ok;
    ok = bindGlSymbol(handle, "glScalef", c.scalef) && ok;
    ok = bindGlSymbol(handle, "glPushMatrix", c.pushMatrix) && ok;
    ok = bindGlSymbol(handle, "glPopMatrix", c.popMatrix) && ok;
    ok = bindGlSymbol(handle, "glPushAttrib", c.pushAttrib) && ok;
    ok = bindGlSymbol(handle, "glPopAttrib", c.popAttrib) && ok;
    ok = bindGlSymbol(handle, "glListBase", c.listBase) && ok;
    ok = bindGlSymbol(handle, "glCallLists", c.callLists) && ok;
    ok = bindGlSymbol(handle, "glEnable", c.enable) && ok;
    ok = bindGlSymbol(handle, "glDisable", c.disable) && ok;
    ok = bindGlSymbol(handle, "glColor3fv", c.color3fv) && ok;
    ok = bindGlSymbol(handle, "glPointSize", c.pointSize) && ok;
    ok = bindGlSymbol(handle, "glLineWidth", c.lineWidth) && ok;
    ok = bindGlSymbol(handle, "glLineStipple", c.lineStipple) && ok;
    ok = bindGlSymbol(handle, "glVertex3f", c.vertex3f) && ok;
    c.hasCurrentContext = systemHasCurrentContext;
    // The library stays loaded for the life of the process.
    gl.loaded = ok;
}

}  // namespace

const GlCalls* glCalls() {
    if (g_installedGlCalls != nullptr) return g_installedGlCalls;
    SystemGl& gl = systemGl();
    // A failed load also uses up the once flag, so later calls return null without trying again.
    std::call_once(gl.once, [&gl] { loadSystemGl(gl); });
    return gl.loaded ? &gl.calls : nullptr;
}

void installGlCalls(const GlCalls* calls) { g_installedGlCalls = calls; }

}  // namespace platform::draw
