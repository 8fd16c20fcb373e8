#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adif/adif_reader.h"
#include "adif/adif_writer.h"
#include "adif/code_page.h"
#include "adif/file_encoding.h"
#include "platform/file.h"

namespace corvane {

class CADIFRecord;

// An ADIF file: the input read field by field (CADIFReader), or the output written record by
// record (CADIFWriter). This class opens and closes the file and hands each call to the side
// its mode uses.
class CADIFile {
public:
    // kCreateWrite creates or empties the file; kCreateNew creates it, failing with EEXIST when
    // the name is taken.
    enum class EMode { kRead, kCreateWrite, kCreateNew };

    static constexpr int kWindowBytes = CADIFReader::kWindowBytes;
    static constexpr int kHeaderChunkBytes = CADIFReader::kHeaderChunkBytes;
    static constexpr size_t kMaxPendingBytes = CADIFWriter::kMaxPendingBytes;

    explicit CADIFile(const CCodePage& codePage = CCodePage::GetDefault());
    explicit CADIFile(const CFileEncoding& encoding);
    ~CADIFile();
    CADIFile(const CADIFile&) = delete;
    CADIFile& operator=(const CADIFile&) = delete;

    // false when the file cannot be opened (for reading, only a regular file opens: not a
    // folder, a device or a pipe); no exception.
    bool Open(const std::string& u8Path, EMode eMode);
    // A read-only descriptor of the regular file at the path; -1 for anything else (errno
    // EISDIR for a folder, EINVAL for a device or a pipe).
    static int OpenRegularFile(const std::string& u8Path);
    // 0 for a regular file; else the errno OpenRegularFile gives for it (EISDIR for a folder,
    // EINVAL for a device or a pipe).
    static int GetNotRegularError(platform::EFileKind eKind);
    bool IsOpen() const { return m_nFd >= 0; }
    // Writes what is pending and closes; failures raise CFileException (the file is closed).
    void Close();
    int GetDescriptor() const { return m_nFd; }

    // Reading: the position of the next field. Writing: the bytes written out so far.
    uint64_t GetPosition() const {
        return m_eMode == EMode::kRead ? m_reader.GetPosition() : m_writer.GetBytesWritten();
    }
    // Reading: the next field is read from the position.
    void Seek(uint64_t nPosition) { m_reader.Seek(nPosition); }

    // Reading, see CADIFReader.
    int ReadHeader(std::u16string& header) { return m_reader.ReadHeader(header); }
    bool HasByteOrderMark() const { return m_reader.HasByteOrderMark(); }
    int ReadField(std::u16string& name, std::u16string& type, std::u16string& value) {
        return m_reader.ReadField(name, type, value);
    }
    int ReadFieldInto(CADIFRecord& record, bool& bEndOfRecord,
                      const std::vector<std::u16string>* pWanted = nullptr) {
        return m_reader.ReadFieldInto(record, bEndOfRecord, pWanted);
    }
    void TakeNotices(SReadNotices& notices) { m_reader.TakeNotices(notices); }
    bool HasStoppedAtLongValue() const { return m_reader.HasStoppedAtLongValue(); }
    bool FindUnreadTag(uint64_t& nOffset, uint64_t& nLine) {
        return m_reader.FindUnreadTag(nOffset, nLine);
    }

    // Writing, see CADIFWriter.
    void WriteText(std::u16string_view text, bool bNewline) { m_writer.WriteText(text, bNewline); }
    int WriteField(std::u16string_view name, std::u16string_view type, std::u16string_view value) {
        return m_writer.WriteField(name, type, value);
    }
    void WriteByteOrderMark() { m_writer.WriteByteOrderMark(); }
    // Writes out whatever is pending.
    void Flush() {
        if (IsOpen() && m_eMode != EMode::kRead)
            m_writer.Flush();
    }
    int64_t GetRecordsWritten() const { return m_writer.GetRecordsWritten(); }
    bool HasWriteFailed() const { return m_writer.HasWriteFailed(); }
    uint64_t GetWholeBytes() const { return m_writer.GetWholeBytes(); }
    int64_t GetWholeRecords() const { return m_writer.GetWholeRecords(); }
    void SetFlushInterval(std::chrono::milliseconds interval) {
        m_writer.SetFlushInterval(interval);
    }

private:
    // The descriptor closed or about to be: neither side uses it any more.
    void Detach();

    int m_nFd = -1;
    EMode m_eMode = EMode::kRead;
    CADIFReader m_reader;
    CADIFWriter m_writer;
};

}  // namespace corvane
