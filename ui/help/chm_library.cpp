/*
 * Loads chmlib by name and resolves the five functions the reader needs into member pointers; any
 * that is not found stays null.
 */
#include "ui/help/chm_library.h"

namespace {
template <typename Function>
void Resolve(QLibrary& library, const char* symbol, Function& target) {
    target = reinterpret_cast<Function>(library.resolve(symbol));
}
}  // namespace

ChmLibrary::ChmLibrary(const QString& name) : library_(name) {
    // When loading fails, every pointer stays null, so Complete() is false.
    if (!library_.load()) return;
    Resolve(library_, "chm_open", open);
    Resolve(library_, "chm_close", close);
    Resolve(library_, "chm_resolve_object", resolve);
    Resolve(library_, "chm_retrieve_object", retrieve);
    Resolve(library_, "chm_enumerate", enumerate);
}

ChmLibrary::~ChmLibrary() {
    if (library_.isLoaded()) library_.unload();
}

bool ChmLibrary::Complete() const { return open && close && resolve && retrieve && enumerate; }
