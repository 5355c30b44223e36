#pragma once
// What a generator can ask of its environment beside building trees: the answers' types (source
// locations, fixities, reified declarations, ...), the operations of the Quasi interface in slot
// order, and the direct-style backend that runs them.
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>
#include "base/export.hpp"

#include "base/syntax/tree.hpp"

namespace base::syntax {

/// A source span of the code being compiled.
struct FAMILY_EXPORT Loc {
  std::string filename;
  PkgName package;
  ModName module;
  std::pair<int, int> start, end;
  friend bool operator==(const Loc&, const Loc&) = default;
};

enum class FixityDirection { InfixL, InfixR, InfixN };
struct Fixity {
  int precedence;
  FixityDirection direction;
  friend bool operator==(const Fixity&, const Fixity&) = default;
};

/// A variable with its type and, where known, its declaration.
struct VarI {
  Name name;
  TypeP type;
  std::optional<DecP> dec;
  friend bool operator==(const VarI&, const VarI&) = default;
};
/// A type constructor with its declaration.
struct TyConI {
  DecP dec;
  friend bool operator==(const TyConI&, const TyConI&) = default;
};
/// What reification learns of a name.
using Info = std::variant<VarI, TyConI>;

enum class Role { NominalR, RepresentationalR, PhantomR, InferR };
enum class DecidedStrictness { DecidedLazy, DecidedStrict, DecidedUnpack };
enum class ForeignSrcLang { LangC, LangCxx, LangObjc, LangObjcxx, LangAsm, LangJs, RawObject };

/// A module of a package.
struct Module {
  PkgName package;
  ModName module;
  friend bool operator==(const Module&, const Module&) = default;
};
/// The modules a module imports.
struct FAMILY_EXPORT ModuleInfo {
  std::vector<Module> imports;
  friend bool operator==(const ModuleInfo&, const ModuleInfo&) = default;
};

struct AnnLookupModule {
  Module module;
  friend bool operator==(const AnnLookupModule&, const AnnLookupModule&) = default;
};
struct AnnLookupName {
  Name name;
  friend bool operator==(const AnnLookupName&, const AnnLookupName&) = default;
};
/// Where annotations are looked up.
using AnnLookup = std::variant<AnnLookupModule, AnnLookupName>;

/// A language extension, by its name.
using Extension = std::string;

struct ModuleDoc {
  friend bool operator==(const ModuleDoc&, const ModuleDoc&) = default;
};
struct DeclDoc {
  Name name;
  friend bool operator==(const DeclDoc&, const DeclDoc&) = default;
};
struct ArgDoc {
  Name name;
  int position;
  friend bool operator==(const ArgDoc&, const ArgDoc&) = default;
};
struct InstDoc {
  TypeP type;
  friend bool operator==(const InstDoc&, const InstDoc&) = default;
};
/// What a documentation string is attached to.
using DocLoc = std::variant<ModuleDoc, DeclDoc, ArgDoc, InstDoc>;

/// The operations of the Quasi interface, in slot order.
enum class QuasiOp : std::uint8_t {
  NewName,
  Report,
  Recover,
  LookupName,
  Reify,
  ReifyFixity,
  ReifyType,
  ReifyInstances,
  ReifyRoles,
  ReifyAnnotations,
  ReifyModule,
  ReifyConStrictness,
  Location,
  RunIO,
  GetPackageRoot,
  AddDependentFile,
  AddTempFile,
  AddTopDecls,
  AddForeignFilePath,
  AddModFinalizer,
  AddCorePlugin,
  GetQ,
  PutQ,
  IsExtEnabled,
  ExtsEnabled,
  PutDoc,
  GetDoc,
};
/// The number of Quasi operations.
inline constexpr int quasiOpCount = 27;
/// The operation's name as the interface spells it: "newName", "qReport", ..., "qGetDoc".
FAMILY_EXPORT const char* quasiOpName(QuasiOp op) noexcept;

namespace detail {
struct QNode;
using QNodeP = std::shared_ptr<const QNode>;
}  // namespace detail

/// A computation run by a Quasi backend: what generators build. The computation is a value; it
/// runs each time it is given to a backend.
template <class T>
class Q;

/// Runs computations in direct style. Each operation either answers, records, or raises.
/// qRecover and fail are carried out by the runner itself (see runQ).
class FAMILY_EXPORT QuasiBackend {
 public:
  virtual ~QuasiBackend();
  virtual Name qNewName(const std::string& base) = 0;
  virtual void qReport(bool isError, const std::string& message) = 0;
  virtual std::optional<Name> qLookupName(bool typeNamespace, const std::string& name) = 0;
  virtual Info qReify(const Name& name) = 0;
  virtual std::optional<Fixity> qReifyFixity(const Name& name) = 0;
  virtual TypeP qReifyType(const Name& name) = 0;
  virtual std::vector<DecP> qReifyInstances(const Name& cls, const std::vector<TypeP>& types) = 0;
  virtual std::vector<Role> qReifyRoles(const Name& name) = 0;
  virtual std::vector<std::any> qReifyAnnotations(const AnnLookup& where, std::type_index type) = 0;
  virtual ModuleInfo qReifyModule(const Module& module) = 0;
  virtual std::vector<DecidedStrictness> qReifyConStrictness(const Name& con) = 0;
  virtual Loc qLocation() = 0;
  virtual std::any qRunIO(const std::function<std::any()>& action) = 0;
  virtual std::string qGetPackageRoot() = 0;
  virtual void qAddDependentFile(const std::string& path) = 0;
  virtual std::string qAddTempFile(const std::string& suffix) = 0;
  virtual void qAddTopDecls(const std::vector<DecP>& decs) = 0;
  virtual void qAddForeignFilePath(ForeignSrcLang lang, const std::string& path) = 0;
  virtual void qAddModFinalizer(const Q<Unit>& finalizer) = 0;
  virtual void qAddCorePlugin(const std::string& plugin) = 0;
  virtual std::optional<std::any> qGetQ(std::type_index type) = 0;
  virtual void qPutQ(std::type_index type, const std::any& value) = 0;
  virtual bool qIsExtEnabled(const Extension& ext) = 0;
  virtual std::vector<Extension> qExtsEnabled() = 0;
  virtual void qPutDoc(const DocLoc& where, const std::string& doc) = 0;
  virtual std::optional<std::string> qGetDoc(const DocLoc& where) = 0;
};

/// The backend of a generator run as a program of its own, outside any compiler: fresh names are
/// numbered from 1, `qRunIO` runs the action, `qAddDependentFile` and `qReport` are recorded,
/// `qGetPackageRoot` answers the root set by the caller, `qGetQ`/`qPutQ` keep one value a type.
/// What only a compiler knows (reification, name lookup, location, extensions, documentation,
/// added declarations, files, finalisers and plugins) raises ErrorCall
/// "<operation>: only a compiler can answer this".
class FAMILY_EXPORT StandaloneQuasi : public QuasiBackend {
 public:
  explicit StandaloneQuasi(std::string packageRoot = {});
  ~StandaloneQuasi() override;

  /// The dependencies registered so far, in order.
  const std::vector<std::string>& dependentFiles() const noexcept { return dependencies_; }
  /// The reports so far, in order: (is an error, message).
  const std::vector<std::pair<bool, std::string>>& reports() const noexcept { return reports_; }
  void setPackageRoot(std::string root) { root_ = std::move(root); }

  Name qNewName(const std::string& base) override;
  void qReport(bool isError, const std::string& message) override;
  std::optional<Name> qLookupName(bool typeNamespace, const std::string& name) override;
  Info qReify(const Name& name) override;
  std::optional<Fixity> qReifyFixity(const Name& name) override;
  TypeP qReifyType(const Name& name) override;
  std::vector<DecP> qReifyInstances(const Name& cls, const std::vector<TypeP>& types) override;
  std::vector<Role> qReifyRoles(const Name& name) override;
  std::vector<std::any> qReifyAnnotations(const AnnLookup& where, std::type_index type) override;
  ModuleInfo qReifyModule(const Module& module) override;
  std::vector<DecidedStrictness> qReifyConStrictness(const Name& con) override;
  Loc qLocation() override;
  std::any qRunIO(const std::function<std::any()>& action) override;
  std::string qGetPackageRoot() override;
  void qAddDependentFile(const std::string& path) override;
  std::string qAddTempFile(const std::string& suffix) override;
  void qAddTopDecls(const std::vector<DecP>& decs) override;
  void qAddForeignFilePath(ForeignSrcLang lang, const std::string& path) override;
  void qAddModFinalizer(const Q<Unit>& finalizer) override;
  void qAddCorePlugin(const std::string& plugin) override;
  std::optional<std::any> qGetQ(std::type_index type) override;
  void qPutQ(std::type_index type, const std::any& value) override;
  bool qIsExtEnabled(const Extension& ext) override;
  std::vector<Extension> qExtsEnabled() override;
  void qPutDoc(const DocLoc& where, const std::string& doc) override;
  std::optional<std::string> qGetDoc(const DocLoc& where) override;

 private:
  std::string root_;
  std::uint64_t nextUnique_ = 1;
  std::vector<std::string> dependencies_;
  std::vector<std::pair<bool, std::string>> reports_;
  std::vector<std::pair<std::type_index, std::any>> state_;
};

}  // namespace base::syntax
