// The launcher's named shared-memory block: created, or opened unchanged
// when another process already holds it, and mapped read-write.
// POSIX: shm_open under "/" + the block's session name (sessionName), with
// "%" and "/" written as "%25" and "%2F" (a POSIX name holds no other "/");
// the object is the user's own (mode 0600) and is unlinked when the last
// holder releases it, as a Windows mapping disappears. A block that a killed
// program left behind is opened again like one that another program holds.
// Windows: CreateFileMappingA on the paging file; a plain name there is
// already the session's own.
#pragma once

#include "platform/Exceptions.h"

#include <QString>

RVX_DECLARE_EXCEPTION(ESharedMemoryError, Exception)

// The block the base form opens while it lives.
inline constexpr const char *LauncherBlockName = "Orbisk Execute Program Shared Mem";
inline constexpr int LauncherBlockSize = 256;

class TSharedMemory {
public:
    // Creates or opens the block; throws ESharedMemoryError
    // ("Shared Memory Create File Mapping Error." / "File Mapping Map View Error").
    TSharedMemory(const QString &name, int size);
    // Releases what close() has not released; never throws.
    ~TSharedMemory();
    TSharedMemory(const TSharedMemory &) = delete;
    TSharedMemory &operator=(const TSharedMemory &) = delete;

    // Unmaps and closes; throws ESharedMemoryError ("TFilemapping
    // Unmapviewoffile error" / "TFileMapping close handle error"). The
    // owner calls it in its destruction handler so a failure is reported.
    void close();

    void *View() const { return m_view; }
    int Size() const { return m_size; }
    // Bytes actually mapped: the existing block's size when it was opened.
    qint64 mappedSize() const { return m_mapped; }
    bool created() const { return m_created; }  // false: an existing block was opened

    // The POSIX object name for a block name ("/Orbisk Execute ...").
    static QByteArray posixName(const QString &name);
    // The name a block has in this user's session, as a Windows name has it
    // by itself: on POSIX the name, "." and the real user id, then, when
    // $DISPLAY is set, "." and the display ("Orbisk ... Mem.1000.:0"), so
    // users (and one user's displays) each have a block of their own and a
    // launcher of the family derives the same name. Unchanged on Windows.
    static QString sessionName(const QString &name);

private:
    void release(bool report);

    int m_size;
    void *m_view = nullptr;
    qint64 m_mapped = 0;
    bool m_created = false;
#ifdef _WIN32
    void *m_mapping = nullptr;  // HANDLE
#else
    int m_mapping = -1;         // file descriptor of the shm object
    QByteArray m_posixName;
#endif
};
