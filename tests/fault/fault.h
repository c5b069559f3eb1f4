// fault.h  Arming faults in quorix_fault, the stand-in of the library that forwards every QX_ call
// to the real libquorix unless a test has armed a fault for it.
//
// A test binary links quorix_fault instead of quorix; every QX_ function of quorix.h is then the
// stand-in's, which loads the real library by its path and forwards to it. A fault is armed for one
// function by its exported name ("QX_ISLESS"); an unknown name throws std::invalid_argument.
//
// times and skip, for every fault: the first `skip` calls of the function after arming pass
// untouched, then the fault applies to the next `times` calls (times < 0: to every call from then
// on). When several faults are armed for one function, every fault counts each call, and the first
// armed that applies to a call decides it.
//
// Faults are process-wide state, like the registers; the stand-in is meant for single-threaded
// tests but takes a lock, so a logic thread and a test thread may both call it.
#ifndef QX_FAULT_H
#define QX_FAULT_H

#include <cstdint>
#include <string>
#include <vector>

#if defined(_WIN32)
#define QXF_API __declspec(dllexport)
#else
#define QXF_API __attribute__((visibility("default")))
#endif

namespace qxfault {

// Disarms every fault and sets every call count to 0.
QXF_API void Reset();

// The call returns code without the real call being made: no register changes. For this and the
// other faults on codes, QX_GETREG and QX_FREESTRING (which return none) throw std::invalid_argument.
QXF_API void ArmReturn(const std::string &name, int32_t code, int times = -1, int skip = 0);
// The real call is made (its effects stay), then code is returned in place of its result.
QXF_API void ArmReturnAfter(const std::string &name, int32_t code, int times = -1, int skip = 0);

// The real call is made, then the number in one of its destination registers is increased by 1
// (as a little-endian byte string, carry included), so the result is wrong but of its usual form.
// arg is the 0-based position of the argument that names the register; -1 takes the function's
// main destination (the last register argument that receives a result: d of QX_ADD, q of QX_DIV,
// e of QX_GENERATERSAKEYS, p of QX_DH_GENPARAMS, the data register of the generators, the byte
// string of QX_GETREG). Throws std::invalid_argument for a function without such a register.
QXF_API void ArmWrongResult(const std::string &name, int times = -1, int skip = 0, int arg = -1);

// A predicate returns value without the real call being made (e.g. always 0).
QXF_API void ArmPredicate(const std::string &name, int32_t value, int times = -1, int skip = 0);
// A predicate's true is reported as value (e.g. 2): the real call is made, and a result of 1
// becomes value; 0 stays 0.
QXF_API void ArmTrueAs(const std::string &name, int32_t value, int times = -1, int skip = 0);

// QX_VERSION returns v.
QXF_API void ArmVersion(int32_t v);

// The two chunk generators (QX_GENERATEBBSRANDOMBITS, QX_GENERATERSARANDOMBITS) deliver at most
// `bytes` bytes: the real call is made and its output register cut to that length. The byte count
// argument keeps what the real call left in it (the count asked for), unless write_back is set, in
// which case it receives the count delivered. times and skip count the calls of each generator.
QXF_API void ArmShortChunk(int32_t bytes, int times = -1, int skip = 0, bool write_back = false);

// Calls of the function since the last Reset (or since load), faulted ones included.
QXF_API int CallCount(const std::string &name);

// The values behind the function's int32_t arguments at its most recent call, as the caller passed
// them (before any write-back), in argument order; 0 for the text of QX_PUTREG. Empty before the
// first call since the last Reset.
QXF_API std::vector<int32_t> LastArguments(const std::string &name);

// Every QX_ name the stand-in exports.
QXF_API std::vector<std::string> ExportedNames();

}  // namespace qxfault

#endif
