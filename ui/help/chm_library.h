// The compiled-help reader, chmlib, loaded at run time: the program starts
// (with a warning) on a machine that lacks it, and help is then unavailable.
#pragma once

#include <QLibrary>
#include <QString>
#include <chm_lib.h>

class ChmLibrary {
public:
    // The library as the system's loader finds it.
    static constexpr const char* DefaultName = "libchm.so.1";

    // Loads `name`; Loaded() tells whether that worked, Complete() whether
    // every function the reader needs was found in it.
    explicit ChmLibrary(const QString& name = QString::fromLatin1(DefaultName));
    ~ChmLibrary();
    ChmLibrary(const ChmLibrary&) = delete;
    ChmLibrary& operator=(const ChmLibrary&) = delete;

    bool Loaded() const { return library_.isLoaded(); }
    bool Complete() const;
    QString ErrorString() const { return library_.errorString(); }

    decltype(&::chm_open) open = nullptr;
    decltype(&::chm_close) close = nullptr;
    decltype(&::chm_resolve_object) resolve = nullptr;
    decltype(&::chm_retrieve_object) retrieve = nullptr;
    decltype(&::chm_enumerate) enumerate = nullptr;

private:
    QLibrary library_;
};
