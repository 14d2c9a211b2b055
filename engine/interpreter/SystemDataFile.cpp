// "SystemData.dat" under "SaveData\": what outlives single games, namely the system
// variables and the two label logs, in a checksummed envelope.

#include <algorithm>
#include <cstring>

#include "engine/interpreter/KelCalculation.h"
#include "engine/interpreter/KelSaveData.h"
#include "engine/interpreter/KelScript.h"
#include "engine/interpreter/LabelLog.h"
#include "engine/interpreter/ScriptServices.h"
#include "foundation/ByteReader.h"
#include "foundation/CheckedStream.h"
#include "foundation/Compressor.h"
#include "foundation/ErrorLog.h"
#include "foundation/LittleEndian.h"
#include "foundation/Scrambler.h"
#include "foundation/SystemData.h"
#include "platform/GameFileSystem.h"

namespace kel {

namespace {

// The magic fills the start of the 16-byte field at offset 0, and the rest of that field stays
// zero, which is where the parse cuts it off.
constexpr std::string_view kMagic = "KELSYSDATA12";
constexpr std::string_view kCheckString = kSaveCheckString;
// The header holds the magic at 0 and the scrambled check string at 16, with the rest zero; the
// parse deciphers the 32 bytes at 16 and compares them up to the first zero byte.
constexpr size_t kHeaderSize = 304;

// ParseSystemData reads the three blocks back in this form and order: a u32 length, then that many
// bytes.
void AppendBlock(MemoryStream& out, std::string_view bytes) {
  out.WriteU32(static_cast<uint32_t>(bytes.size()));
  out.WriteBytes(bytes);
}

// A missing log still writes an empty log's bytes, so the file always holds three blocks in the
// order the reader expects.
std::string LogBytes(TLabelLog* log) {
  MemoryStream stream;
  if (log) {
    log->SaveToStream(stream);
  } else {
    TLabelLog().SaveToStream(stream);
  }
  return stream.TakeBytes();
}

}  // namespace

bool TKelScript::WriteSystemData(std::string_view fileName) {
  // Before set-up there is nothing to save, so this counts as success; a script with a parent, or
  // one without file services, fails instead.
  if (!setUp_) return true;
  if (parent_ || !services_ || !services_->files) return false;
  // The same key scrambles the check string and the variable block, so a file written under
  // another CodeKey fails the check-string test on reading.
  const uint32_t key = SystemConfig().CodeKey;

  MemoryStream body;
  std::string header(kHeaderSize, '\0');
  std::memcpy(header.data(), kMagic.data(), kMagic.size());
  std::memcpy(header.data() + 16, kCheckString.data(), kCheckString.size());
  ScrambleBlock(header.data() + 16, kCheckString.size(), ScrambleMode::Encipher, key);
  body.WriteBytes(header);

  MemoryStream variables;
  // A variable that cannot be stored refuses the whole file rather than write a broken one.
  if (!calculation_->GetSystemVarTable().SaveToStream(variables)) return false;
  // The steps run as serialise, compress, then scramble the compressed bytes; ParseSystemData
  // undoes them in reverse.
  std::unique_ptr<MemoryStream> packed = CompressStream(variables, CompressMode::Compress);
  if (!packed) return false;
  std::string& packedBytes = packed->Bytes();
  ScrambleBlock(packedBytes.data(), packedBytes.size(), ScrambleMode::Encipher, key);
  AppendBlock(body, packedBytes);
  AppendBlock(body, LogBytes(fileUseLog_));
  AppendBlock(body, LogBytes(readTextLog_));

  MemoryStream file;
  // The checked envelope wraps the whole body, and the file is written only once the body is
  // complete; both failures log the same line.
  if (!WriteCheckedStream(body, file) || !services_->files->WriteFile("SaveData\\" + std::string(fileName), file.Bytes())) {
    AppendErrorLogLine("[ERROR]" + std::string(fileName) + ":the system data could not be written");
    return false;
  }
  return true;
}

bool TKelScript::ReadSystemData(std::string_view fileName) {
  if (parent_ || !services_ || !services_->files) return false;
  const platform::GameFileSystem& files = *services_->files;
  const std::string path = "SaveData\\" + std::string(fileName);
  RemoveInterruptedWrites(files, path);
  std::string bytes;
  if (!files.ReadFile(path, bytes, platform::kMaxSaveFileBytes)) return false;
  if (ParseSystemData(bytes)) return true;
  // The next write would replace it: keep the damaged file for whoever wants to look at it.
  const bool kept = files.WriteFile(path + ".bak", bytes);
  AppendErrorLogLine("[ERROR]" + std::string(fileName) + ":the system data is damaged or foreign" +
                     (kept ? "; kept as " : "; could not keep it as ") + std::string(fileName) + ".bak");
  return false;
}

bool TKelScript::ParseSystemData(const std::string& bytes) {
  MemoryStream file(bytes);
  // A null body means the envelope was refused, and no field is read.
  std::unique_ptr<MemoryStream> body = ReadCheckedStream(file);
  if (!body) return false;

  ByteReader reader(body->Bytes());
  const std::string_view header = reader.Bytes(kHeaderSize);
  // The reader's ok() is checked after each run of reads, so a short body is caught after the
  // header and again after all three blocks.
  if (!reader.ok()) return false;
  // The magic is taken up to the first zero in the first 16 bytes; find gives npos when there is
  // none, and min caps it at 16. Example: the magic followed by zeros gives 12 bytes, equal to
  // kMagic.
  const std::string_view magic = header.substr(0, std::min<size_t>(16, header.substr(0, 16).find('\0')));
  if (magic != kMagic) return false;
  const uint32_t key = SystemConfig().CodeKey;
  std::string check(header.substr(16, 32));
  ScrambleBlock(check.data(), check.size(), ScrambleMode::Decipher, key);
  if (check.substr(0, check.find('\0')) != kCheckString) return false;

  std::string_view blocks[3];
  for (std::string_view& block : blocks) {
    // Each block is a u32 length and then that many bytes: system variables, the file-use log,
    // then the read-text log.
    const uint32_t n = reader.U32();
    block = reader.Bytes(n);
  }
  if (!reader.ok()) return false;

  MemoryStream packed{std::string(blocks[0])};
  ScrambleBlock(packed.Bytes().data(), packed.Bytes().size(), ScrambleMode::Decipher, key);
  std::unique_ptr<MemoryStream> variables = CompressStream(packed, CompressMode::Decompress);
  if (!variables) return false;
  TValue& table = calculation_->GetSystemVarTable();
  // The table is cleared first, so a failed load here does not bring the earlier variables back.
  table.Clear();
  if (!table.LoadFromStream(*variables)) return false;
  if (fileUseLog_) {
    MemoryStream log{std::string(blocks[1])};
    // A damaged log is cleared rather than failing the file; only the variable block decides the
    // result.
    if (!fileUseLog_->LoadFromStream(log)) fileUseLog_->Clear();
  }
  if (readTextLog_) {
    MemoryStream log{std::string(blocks[2])};
    if (!readTextLog_->LoadFromStream(log)) readTextLog_->Clear();
  }
  return true;
}

}  // namespace kel
