// One open compiled help file (.chm): its objects, the project settings the
// compiler stored in it, and its context map.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "ui/help/chm_library.h"

class ChmFile {
public:
    // Opens `path` through `library`; IsOpen() is false when it cannot be
    // read as a compiled help file.
    ChmFile(const ChmLibrary& library, const QString& path);
    ~ChmFile();
    ChmFile(const ChmFile&) = delete;
    ChmFile& operator=(const ChmFile&) = delete;

    bool IsOpen() const { return handle_ != nullptr; }
    QString Path() const { return path_; }

    // The object's bytes; none when the file has no such object. Names start
    // with "/" ("/files.htm").
    std::optional<QByteArray> Read(const QString& objectName) const;
    bool Contains(const QString& objectName) const;

    QString Title() const { return title_; }
    QString DefaultTopic() const { return defaultTopic_; }    // object name, or empty
    QString ContentsFile() const { return contentsFile_; }    // object name, or empty
    QString IndexFile() const { return indexFile_; }          // object name, or empty

    // The object that a context number stands for; empty when the file's
    // context map does not have the number.
    QString TopicOfContext(uint32_t contextID) const;

    // The object a topic name from inside the file means. Compilers store
    // some names relative to the project and some as the absolute path the
    // project had when it was compiled; the latter is matched by its longest
    // tail that names an object. A "#fragment" is kept. Empty when none fits.
    QString ResolveTopic(const QString& name) const;

private:
    void ReadSystemSettings();

    const ChmLibrary& library_;
    QString path_;
    chmFile* handle_ = nullptr;
    QString title_, defaultTopic_, contentsFile_, indexFile_;
};
