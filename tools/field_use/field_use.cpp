// Reads one translation unit through clang and writes, as JSON, every use of
// a data member of the project's records (read, written, modified or handed
// on by non-const reference), with where it happens, and the records
// themselves with the records their members hold. check.py gathers these over
// all the program's sources and reports the members one side never touches.
//
//   field-use --root DIR --records DIR[,DIR...] --uses DIR[,DIR...] --out FILE
//             [--attributed DIR[,DIR...]] [--own DIR[,DIR...]] [--resource-dir DIR] -- CLANG-ARGS... SOURCE
//
// Besides the uses it writes the copies (a member's value read only to be
// stored in another member, directly or through a local that does nothing
// else) and, for the records of the --attributed folders, which of their
// methods each use lies in and where each method is called from, so that
// check.py can count a use inside such a method where the method is called;
// a write of a member of those records, and each such call, also names the
// function it lies in, for the listing of who writes what the engine is
// handed.
//
// Declarations from a precompiled header are not read again: the header is
// read once as a translation unit of its own.

#include <clang/AST/ASTConsumer.h>
#include <clang/AST/ASTContext.h>
#include <clang/AST/DeclCXX.h>
#include <clang/AST/DeclTemplate.h>
#include <clang/AST/ExprCXX.h>
#include <clang/AST/RecursiveASTVisitor.h>
#include <clang/Basic/Diagnostic.h>
#include <clang/Basic/SourceManager.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/FrontendAction.h>
#include <clang/Tooling/Tooling.h>
#include <llvm/Support/raw_ostream.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace clang;

namespace {

enum class Use { Ignore, Read, Write, Modify, Ref, Whole, Compare };

const char* use_name(Use u) {
  switch (u) {
    case Use::Read: return "read";
    case Use::Write: return "write";
    case Use::Modify: return "modify";
    case Use::Ref: return "ref";
    case Use::Whole: return "whole";
    case Use::Compare: return "compare";
    default: return "ignore";
  }
}

struct Options {
  std::string root;  // ends with '/'
  std::vector<std::string> record_dirs;  // relative, end with '/'
  std::vector<std::string> use_dirs;  // relative prefixes (folders end with '/', files do not)
  std::vector<std::string> attributed;  // records whose methods' uses are told apart
  std::vector<std::string> own_dirs;  // the state's own records (others are services); default: record_dirs
  std::string out;
};

std::string json_escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      r += buf;
    } else {
      r += c;
    }
  }
  return r;
}

bool starts_with_any(const std::string& s, const std::vector<std::string>& prefixes) {
  for (const auto& p : prefixes)
    if (s.compare(0, p.size(), p) == 0) return true;
  return false;
}

// A record's name without the template arguments of its own or of its
// enclosing classes: one key for every specialization.
std::string record_name(const RecordDecl* rd) {
  std::string name;
  if (const auto* spec = dyn_cast<ClassTemplateSpecializationDecl>(rd)) {
    name = spec->getSpecializedTemplate()->getQualifiedNameAsString();
  } else if (rd->getIdentifier() == nullptr && rd->getTypedefNameForAnonDecl() != nullptr) {
    name = rd->getTypedefNameForAnonDecl()->getQualifiedNameAsString();
  } else if (rd->getIdentifier() == nullptr) {
    const auto* parent = dyn_cast<RecordDecl>(rd->getDeclContext());
    name = (parent ? record_name(parent) : std::string("?")) + "::(anonymous)";
    return name;
  } else {
    name = rd->getQualifiedNameAsString();
  }
  std::string out;
  int depth = 0;
  for (char c : name) {
    if (c == '<') ++depth;
    else if (c == '>') --depth;
    else if (depth == 0) out += c;
  }
  return out;
}

struct Frame {
  const Stmt* stmt = nullptr;
  const Decl* decl = nullptr;
  const CXXCtorInitializer* init = nullptr;
};

// Where a value read is stored, when it is only stored: a member, or a local.
struct Target {
  const FieldDecl* field = nullptr;
  const VarDecl* local = nullptr;
};

// A member read into a local, or the local's value stored into a member.
struct Source {
  const FieldDecl* field = nullptr;
  SourceLocation where;
  std::string via;
};

// A local that holds a member's value: what it was read from, and where it
// went; `used` when it was used any other way.
struct Local {
  std::vector<Source> sources;
  std::vector<Source> into;
  bool used = false;
};

class Reader : public RecursiveASTVisitor<Reader> {
 public:
  Reader(ASTContext& context, const Options& options) : context_(context), sm_(context.getSourceManager()), options_(options) {}

  bool shouldVisitTemplateInstantiations() const { return true; }

  // A function whose body was instantiated here, though its declaration
  // (a member of a class the precompiled header holds) was read from there.
  bool TraverseInstantiated(FunctionDecl* d) {
    instantiated_ = d;
    bool ok = TraverseDecl(d);
    instantiated_ = nullptr;
    return ok;
  }

  bool TraverseDecl(Decl* d) {
    if (d == nullptr) return true;
    if (!isa<TranslationUnitDecl>(d)) {
      if (d->isFromASTFile() && d != instantiated_) return true;
      SourceLocation loc = sm_.getExpansionLoc(d->getLocation());
      if (loc.isValid() && sm_.isInSystemHeader(loc)) return true;
      if (loc.isValid() && !in_root(loc)) return true;
    }
    if (isa<StaticAssertDecl>(d)) return true;  // compile-time checks read nothing at run time
    frames_.push_back(Frame{nullptr, d, nullptr});
    bool ok = RecursiveASTVisitor::TraverseDecl(d);
    frames_.pop_back();
    return ok;
  }

  // A generic lambda's body is a template: its instantiations say what it
  // does with each type it is called with (std::visit's alternatives).
  bool TraverseLambdaExpr(LambdaExpr* e, DataRecursionQueue* = nullptr) {
    bool ok = RecursiveASTVisitor::TraverseLambdaExpr(e);
    if (ok && e->isGenericLambda())
      if (FunctionTemplateDecl* t = e->getLambdaClass()->getDependentLambdaCallOperator())
        for (FunctionDecl* spec : t->specializations())
          if (spec->doesThisDeclarationHaveABody() && !(ok = TraverseDecl(spec))) break;
    return ok;
  }

  bool TraverseStmt(Stmt* s, DataRecursionQueue* = nullptr) {
    if (s == nullptr) return true;
    frames_.push_back(Frame{s, nullptr, nullptr});
    bool ok = RecursiveASTVisitor::TraverseStmt(s);
    frames_.pop_back();
    return ok;
  }

  bool TraverseConstructorInitializer(CXXCtorInitializer* init) {
    if (init->isMemberInitializer() && init->isWritten()) {
      record(init->getMember(), Use::Write, init->getSourceLocation());
      if (!init->getMember()->getType()->isReferenceType())
        if (auto source = source_of(init->getInit()))
          whole_write(init->getMember()->getType(), init->getSourceLocation(), *source);
    }
    frames_.push_back(Frame{nullptr, nullptr, init});
    bool ok = RecursiveASTVisitor::TraverseConstructorInitializer(init);
    frames_.pop_back();
    return ok;
  }

  // Operands that are never evaluated read nothing.
  bool TraverseUnaryExprOrTypeTraitExpr(UnaryExprOrTypeTraitExpr*, DataRecursionQueue* = nullptr) { return true; }
  bool TraverseCXXNoexceptExpr(CXXNoexceptExpr*, DataRecursionQueue* = nullptr) { return true; }
  bool TraverseDecltypeTypeLoc(DecltypeTypeLoc) { return true; }
  bool TraverseTypeOfExprTypeLoc(TypeOfExprTypeLoc) { return true; }
  bool TraverseRequiresExpr(RequiresExpr*, DataRecursionQueue* = nullptr) { return true; }
  bool TraverseCXXTypeidExpr(CXXTypeidExpr* e, DataRecursionQueue* = nullptr) {
    if (e->isPotentiallyEvaluated()) return RecursiveASTVisitor::TraverseCXXTypeidExpr(e);
    return true;
  }

  // A defaulted comparison reads every member of the records it compares.
  bool VisitCallExpr(CallExpr* e) {
    const auto* f = dyn_cast_or_null<FunctionDecl>(e->getCalleeDecl());
    if (f == nullptr || !f->isDefaulted() || !f->isOverloadedOperator()) return true;
    switch (f->getOverloadedOperator()) {
      case OO_EqualEqual: case OO_ExclaimEqual: case OO_Less: case OO_Greater: case OO_LessEqual:
      case OO_GreaterEqual: case OO_Spaceship:
        break;
      default:
        return true;
    }
    const CXXRecordDecl* rd = nullptr;
    if (const auto* m = dyn_cast<CXXMethodDecl>(f)) rd = m->getParent();
    else if (f->getNumParams() > 0) rd = f->getParamDecl(0)->getType().getNonReferenceType()->getAsCXXRecordDecl();
    if (rd == nullptr || !rd->hasDefinition()) return true;
    for (const FieldDecl* field : rd->fields()) record(field, Use::Compare, e->getBeginLoc());
    return true;
  }
  bool VisitCXXRewrittenBinaryOperator(CXXRewrittenBinaryOperator* e) {
    if (auto* call = dyn_cast<CallExpr>(e->getSemanticForm()->IgnoreImplicit())) VisitCallExpr(call);
    else if (auto* u = dyn_cast<UnaryOperator>(e->getSemanticForm()->IgnoreImplicit()))
      if (auto* call = dyn_cast<CallExpr>(u->getSubExpr()->IgnoreImplicit())) VisitCallExpr(call);
    return true;
  }

  bool VisitMemberExpr(MemberExpr* e) {
    const auto* field = dyn_cast<FieldDecl>(e->getMemberDecl());
    if (field == nullptr) return true;
    Use use = classify();
    if (use == Use::Read) {
      // Read only to be stored: into a member, a copy; into a local, a copy
      // if the local does nothing but pass it on (settled at the end).
      Target t = copy_target(frames_.size() - 1);
      if (t.field != nullptr && copy(field, t.field, e->getMemberLoc())) return true;
      if (t.local != nullptr) {
        locals_[t.local].sources.push_back({field, e->getMemberLoc(), via()});
        return true;
      }
    }
    record(field, use, e->getMemberLoc());
    return true;
  }

  // A pointer to a member: whatever it is used for, the tool cannot follow
  // it. A local holding a member's value: what it is used for.
  bool VisitDeclRefExpr(DeclRefExpr* e) {
    if (const auto* field = dyn_cast<FieldDecl>(e->getDecl())) record(field, Use::Ref, e->getLocation());
    if (const auto* v = dyn_cast<VarDecl>(e->getDecl())) {
      auto it = locals_.find(v);
      if (it == locals_.end()) return true;
      Local& local = it->second;
      Target t = copy_target(frames_.size() - 1);
      if (t.field != nullptr && in_records(t.field)) {
        local.into.push_back({t.field, e->getLocation(), via()});
      } else if (classify() != Use::Ignore) {
        local.used = true;
      }
    }
    return true;
  }

  // A call of a method of a record whose uses are told apart by method.
  bool VisitCXXMemberCallExpr(CXXMemberCallExpr* e) {
    const CXXMethodDecl* m = e->getMethodDecl();
    if (m == nullptr) return true;
    std::string key = method_key(m);
    if (key.empty()) return true;
    std::string file;
    unsigned line = 0;
    if (!record_place(e->getExprLoc(), file, line) || !starts_with_any(file, options_.use_dirs)) return true;
    auto k = std::make_tuple(key, file, via(), function_name());
    auto it = calls_.find(k);
    if (it == calls_.end() || line < it->second) calls_[k] = line;
    return true;
  }

  // A record assigned whole from a value made here (a local, a call's
  // answer) writes each member; from another member it is a copy.
  bool VisitCXXOperatorCallExpr(CXXOperatorCallExpr* e) {
    if (e->getOperator() != OO_Equal || e->getNumArgs() != 2) return true;
    if (field_of(e->getArg(0)) == nullptr) return true;
    if (auto source = source_of(e->getArg(1))) whole_write(e->getArg(0)->getType(), e->getOperatorLoc(), *source);
    return true;
  }

  // Structured bindings of a record's members: each bound name reads its member.
  bool VisitDecompositionDecl(DecompositionDecl* d) {
    QualType t = d->getType();
    bool by_ref = t->isLValueReferenceType() && !t.getNonReferenceType().isConstQualified();
    for (const BindingDecl* b : d->bindings()) {
      const Expr* binding = b->getBinding();
      if (binding == nullptr) continue;
      if (const auto* m = dyn_cast<MemberExpr>(binding->IgnoreImplicit()))
        if (const auto* field = dyn_cast<FieldDecl>(m->getMemberDecl()))
          record(field, by_ref ? Use::Ref : Use::Read, b->getLocation());
    }
    return true;
  }

  // Braced initialization of an aggregate writes each member it names.
  bool VisitInitListExpr(InitListExpr* e) {
    const InitListExpr* semantic = e->isSemanticForm() ? e : e->getSemanticForm();
    if (semantic != nullptr) aggregate_writes(semantic);
    return true;
  }

  // A member's default that is built (a made object, a table's view, a
  // copy of a value) is its writer; a constant default is only its start.
  bool VisitFieldDecl(FieldDecl* f) {
    const Expr* init = f->getInClassInitializer();
    if (init == nullptr || init->isValueDependent() || init->isConstantInitializer(context_, false)) return true;
    record(f, Use::Write, init->getBeginLoc());
    return true;
  }

  bool VisitCXXRecordDecl(CXXRecordDecl* rd) {
    if (!rd->isThisDeclarationADefinition() || rd->isLambda()) return true;
    if (isa<ClassTemplateSpecializationDecl>(rd)) return true;  // the pattern stands for it
    std::string file;
    unsigned line = 0;
    if (!record_place(rd->getLocation(), file, line)) return true;
    if (!starts_with_any(file, options_.record_dirs)) return true;
    std::string name = record_name(rd);
    if (records_.count(name)) return true;
    std::string& out = records_[name];
    out = "{\"file\":\"" + json_escape(file) + "\",\"line\":" + std::to_string(line) + ",\"bases\":[";
    bool first = true;
    for (const CXXBaseSpecifier& base : rd->bases()) {
      std::set<std::pair<std::string, bool>> held;
      held_records(base.getType(), true, held);
      for (const auto& h : held) {
        out += std::string(first ? "" : ",") + "\"" + json_escape(h.first) + "\"";
        first = false;
      }
    }
    out += "],\"closed\":" + std::string(closed(rd) ? "true" : "false") + ",\"fields\":[";
    first = true;
    for (const FieldDecl* f : rd->fields()) {
      if (f->isUnnamedBitfield()) continue;
      std::string ffile;
      unsigned fline = 0;
      record_place(f->getLocation(), ffile, fline);
      std::set<std::pair<std::string, bool>> held;
      held_records(f->getType(), true, held);
      out += std::string(first ? "" : ",") + "{\"name\":\"" + json_escape(f->getNameAsString()) + "\",\"line\":" +
             std::to_string(fline) + ",\"type\":\"" + json_escape(f->getType().getAsString()) + "\",\"holds\":[";
      bool hfirst = true;
      for (const auto& h : held) {
        out += std::string(hfirst ? "" : ",") + "[\"" + json_escape(h.first) + "\"," + (h.second ? "true" : "false") + "]";
        hfirst = false;
      }
      out += "]}";
      first = false;
    }
    out += "]}";
    return true;
  }

  // The locals that only passed a member's value on: copies; the others: reads.
  void finish() {
    for (const auto& [var, local] : locals_) {
      for (const Source& source : local.sources) {
        if (local.used || local.into.empty()) {
          record(source.field, Use::Read, source.where, &source.via);
          continue;
        }
        for (const Source& into : local.into) copy(source.field, into.field, source.where, &source.via);
      }
    }
    locals_.clear();
  }

  // One cell of an output row: a text, or a number written as it is.
  struct Cell {
    std::string text;
    bool number = false;
  };
  // One row of an output list, on a line of its own.
  static void write_row(std::ostream& os, bool& first, std::initializer_list<Cell> cells) {
    os << (first ? "" : ",") << "\n[";
    bool first_cell = true;
    for (const Cell& c : cells) {
      os << (first_cell ? "" : ",");
      if (c.number) os << c.text;
      else os << "\"" << json_escape(c.text) << "\"";
      first_cell = false;
    }
    os << "]";
    first = false;
  }

  void write(std::ostream& os, unsigned errors, const std::vector<std::string>& first_errors) const {
    os << "{\"records\":{";
    bool first = true;
    for (const auto& [name, text] : records_) {
      os << (first ? "" : ",") << "\n\"" << json_escape(name) << "\":" << text;
      first = false;
    }
    os << "},\n\"uses\":[";
    first = true;
    for (const auto& [key, line] : uses_) {
      const auto& [record, field, use, file, via, maker, function] = key;
      write_row(os, first,
                {{record}, {field}, {use_name(use)}, {file}, {std::to_string(line), true}, {via}, {maker}, {function}});
    }
    os << "],\n\"copies\":[";
    first = true;
    for (const auto& [key, line] : copies_) {
      const auto& [from_record, from_field, to_record, to_field, file, via] = key;
      write_row(os, first,
                {{from_record}, {from_field}, {to_record}, {to_field}, {file}, {std::to_string(line), true}, {via}});
    }
    os << "],\n\"calls\":[";
    first = true;
    for (const auto& [key, line] : calls_) {
      const auto& [callee, file, via, function] = key;
      write_row(os, first, {{callee}, {file}, {std::to_string(line), true}, {via}, {function}});
    }
    os << "],\n\"returns\":[";
    first = true;
    for (const auto& [function, source] : returns_) write_row(os, first, {{function}, {source}});
    os << "],\n\"errors\":" << errors << ",\"first_errors\":[";
    first = true;
    for (const auto& e : first_errors) {
      os << (first ? "" : ",") << "\"" << json_escape(e) << "\"";
      first = false;
    }
    os << "]}\n";
  }

 private:
  bool in_root(SourceLocation loc) const {
    const FileEntry* fe = sm_.getFileEntryForID(sm_.getFileID(loc));
    if (fe == nullptr) return true;  // built-in and command-line text
    std::string name = fe->tryGetRealPathName().str();
    if (name.empty()) name = fe->getName().str();
    return name.compare(0, options_.root.size(), options_.root) == 0;
  }

  // The file (relative to the root) and line of a location; false outside the root.
  bool record_place(SourceLocation loc, std::string& file, unsigned& line) const {
    loc = sm_.getExpansionLoc(loc);
    if (loc.isInvalid()) return false;
    const FileEntry* fe = sm_.getFileEntryForID(sm_.getFileID(loc));
    if (fe == nullptr) return false;
    std::string name = fe->tryGetRealPathName().str();
    if (name.empty()) name = fe->getName().str();
    if (name.compare(0, options_.root.size(), options_.root) != 0) return false;
    file = name.substr(options_.root.size());
    line = sm_.getExpansionLineNumber(loc);
    return true;
  }

  // Whether a member's record (its template's, for a specialization) is declared under `dirs`.
  bool declared_under(const FieldDecl* field, const std::vector<std::string>& dirs) const {
    const RecordDecl* pattern = field->getParent();
    if (const auto* spec = dyn_cast<ClassTemplateSpecializationDecl>(pattern))
      pattern = spec->getSpecializedTemplate()->getTemplatedDecl();
    std::string file;
    unsigned line = 0;
    return record_place(pattern->getLocation(), file, line) && starts_with_any(file, dirs);
  }

  // Whether a member's record is one of the records that count.
  bool in_records(const FieldDecl* field) const { return declared_under(field, options_.record_dirs); }

  // `via`: the method the use lies in, when it was settled before (a local's).
  void record(const FieldDecl* field, Use use, SourceLocation where, const std::string* known_via = nullptr,
              const std::string* maker = nullptr) {
    if (use == Use::Ignore) return;
    if (!in_records(field)) return;
    std::string ufile;
    unsigned uline = 0;
    if (!record_place(where, ufile, uline)) return;
    if (!starts_with_any(ufile, options_.use_dirs)) return;
    // Who writes a member of a record the uses are told apart for: the
    // listing of what each field the engine reads is given by.
    std::string function;
    if (use != Use::Read && use != Use::Compare && known_via == nullptr && declared_under(field, options_.attributed))
      function = function_name();
    auto key = std::make_tuple(record_name(field->getParent()), field->getNameAsString(), use, ufile,
                               known_via ? *known_via : via(), maker ? *maker : std::string(), function);
    auto it = uses_.find(key);
    if (it == uses_.end() || uline < it->second) uses_[key] = uline;
  }

  // A member's value stored in another member; false when the other is not
  // one of the records that count (the value is then read).
  bool copy(const FieldDecl* from, const FieldDecl* to, SourceLocation where, const std::string* known_via = nullptr) {
    if (!in_records(from)) return true;
    if (!in_records(to)) return false;
    std::string file;
    unsigned line = 0;
    if (!record_place(where, file, line) || !starts_with_any(file, options_.use_dirs)) return true;
    auto key = std::make_tuple(record_name(from->getParent()), from->getNameAsString(), record_name(to->getParent()),
                               to->getNameAsString(), file, known_via ? *known_via : via());
    auto it = copies_.find(key);
    if (it == copies_.end() || line < it->second) copies_[key] = line;
    return true;
  }

  // The function the current use lies in (through any lambdas), by its
  // qualified name without its anonymous namespaces, or "".
  std::string function_name() const {
    for (size_t j = frames_.size(); j-- > 0;) {
      const auto* f = frames_[j].decl != nullptr ? dyn_cast<FunctionDecl>(frames_[j].decl) : nullptr;
      if (f == nullptr) continue;
      const auto* m = dyn_cast<CXXMethodDecl>(f);
      if (m != nullptr && m->getParent()->isLambda()) continue;
      std::string name = m != nullptr ? record_name(m->getParent()) + "::" + f->getNameAsString()
                                      : f->getQualifiedNameAsString();
      static const std::string anonymous = "(anonymous namespace)::";
      for (size_t at; (at = name.find(anonymous)) != std::string::npos;) name.erase(at, anonymous.size());
      return name;
    }
    return "";
  }

  // "Record::method" of a method of a record the uses are told apart for, else "".
  std::string method_key(const CXXMethodDecl* m) const {
    if (m->isStatic() || m->getParent()->isLambda() || options_.attributed.empty()) return "";
    const CXXRecordDecl* parent = m->getParent();
    const RecordDecl* pattern = parent;
    if (const auto* spec = dyn_cast<ClassTemplateSpecializationDecl>(parent))
      pattern = spec->getSpecializedTemplate()->getTemplatedDecl();
    std::string file;
    unsigned line = 0;
    if (!record_place(pattern->getLocation(), file, line) || !starts_with_any(file, options_.attributed)) return "";
    return record_name(parent) + "::" + m->getNameAsString();
  }

  // The method of such a record that the current use lies in (through any
  // lambdas), or "".
  std::string via() const {
    for (size_t j = frames_.size(); j-- > 0;) {
      const auto* f = frames_[j].decl != nullptr ? dyn_cast<FunctionDecl>(frames_[j].decl) : nullptr;
      if (f == nullptr) continue;
      const auto* m = dyn_cast<CXXMethodDecl>(f);
      if (m == nullptr) return "";
      if (m->getParent()->isLambda()) continue;
      if (isa<CXXConstructorDecl, CXXDestructorDecl>(m)) return "";
      return method_key(m);
    }
    return "";
  }

  // Whether a record keeps every member to itself: a value with an
  // interface of its own (a name, a list), not a record of plain members.
  static bool closed(const RecordDecl* rd) {
    bool any = false;
    for (const FieldDecl* f : rd->fields()) {
      if (f->getAccess() == AS_public) return false;
      any = true;
    }
    return any;
  }

  // The member an expression stores into: a member, or an element of one.
  static const FieldDecl* field_of(const Expr* e) {
    while (e != nullptr) {
      e = e->IgnoreParenImpCasts();
      if (const auto* m = dyn_cast<MemberExpr>(e)) return dyn_cast<FieldDecl>(m->getMemberDecl());
      if (const auto* a = dyn_cast<ArraySubscriptExpr>(e)) {
        e = a->getBase();
        continue;
      }
      if (const auto* op = dyn_cast<CXXOperatorCallExpr>(e); op != nullptr && op->getNumArgs() > 0 &&
          (op->getOperator() == OO_Subscript || op->getOperator() == OO_Star || op->getOperator() == OO_Arrow)) {
        e = op->getArg(0);
        continue;
      }
      if (const auto* u = dyn_cast<UnaryOperator>(e); u != nullptr && u->getOpcode() == UO_Deref) {
        e = u->getSubExpr();
        continue;
      }
      return nullptr;
    }
    return nullptr;
  }

  static const Expr* strip_value(const Expr* e) {
    while (e != nullptr) {
      e = e->IgnoreParenImpCasts();
      if (const auto* m = dyn_cast<MaterializeTemporaryExpr>(e)) e = m->getSubExpr();
      else if (const auto* b = dyn_cast<CXXBindTemporaryExpr>(e)) e = b->getSubExpr();
      else if (const auto* w = dyn_cast<ExprWithCleanups>(e)) e = w->getSubExpr();
      else if (const auto* c = dyn_cast<CXXConstructExpr>(e);
               c != nullptr && c->getNumArgs() == 1 && c->getConstructor()->isCopyOrMoveConstructor())
        e = c->getArg(0);
      else if (const auto* call = dyn_cast<CallExpr>(e); call != nullptr && call->getNumArgs() == 1 &&
               is_std(call->getDirectCallee()) && (call->getDirectCallee()->getNameAsString() == "move" ||
                                                   call->getDirectCallee()->getNameAsString() == "forward"))
        e = call->getArg(0);
      else return e;
    }
    return e;
  }

  // Where a whole value comes from, as check.py weighs it: "call:F@FILE"
  // (made by function F, defined in FILE, "" outside the root), or
  // "field:R" (a member of record R: a table of the game's data, the
  // state itself), "field:R:ref" for a member that refers to a value held
  // elsewhere; directly or through the local it initialized (a loop's
  // element through its range). None for what writes nothing of its own
  // (a default, a braced list, which writes what it names, a parameter).
  std::optional<std::string> source_of(const Expr* e, int depth = 0) const {
    e = strip_value(e);
    if (e == nullptr || depth > 6) return std::nullopt;
    if (const auto* d = dyn_cast<DeclRefExpr>(e)) {
      const auto* v = dyn_cast<VarDecl>(d->getDecl());
      if (v == nullptr || isa<ParmVarDecl>(v) || !v->isLocalVarDecl()) return std::nullopt;
      if (auto it = loop_ranges_.find(v); it != loop_ranges_.end()) return source_of(it->second, depth + 1);
      if (v->getInit() == nullptr) return std::nullopt;
      return source_of(v->getInit(), depth + 1);
    }
    if (const FieldDecl* f = field_of(e)) {
      std::string file;
      unsigned line = 0;
      const RecordDecl* pattern = f->getParent();
      if (const auto* spec = dyn_cast<ClassTemplateSpecializationDecl>(pattern))
        pattern = spec->getSpecializedTemplate()->getTemplatedDecl();
      if (!record_place(pattern->getLocation(), file, line)) return std::nullopt;
      return "field:" + record_name(f->getParent()) + (f->getType()->isReferenceType() ? ":ref" : "");
    }
    if (isa<CXXOperatorCallExpr>(e)) return std::nullopt;
    const auto* call = dyn_cast<CallExpr>(e);
    if (call == nullptr || !call->isPRValue()) return std::nullopt;
    const FunctionDecl* callee = call->getDirectCallee();
    if (callee == nullptr) return std::nullopt;
    // The value std::exchange takes out is the one its first argument held.
    if (is_std(callee) && callee->getNameAsString() == "exchange" && call->getNumArgs() > 0)
      return source_of(call->getArg(0), depth + 1);
    return "call:" + function_key(callee);
  }

  // "NAME@FILE" of a function (its template's, where its body lies).
  std::string function_key(const FunctionDecl* f) const {
    if (const FunctionDecl* pattern = f->getTemplateInstantiationPattern()) f = pattern;
    const FunctionDecl* body = nullptr;
    if (f->hasBody(body) && body != nullptr) f = body;
    std::string file;
    unsigned line = 0;
    if (!record_place(f->getLocation(), file, line)) file.clear();
    std::string name = f->getQualifiedNameAsString();
    if (const auto* m = dyn_cast<CXXMethodDecl>(f)) name = record_name(m->getParent()) + "::" + f->getNameAsString();
    return name + "@" + file;
  }

  // A loop's element: where it comes from is its range.
 public:
  bool TraverseCXXForRangeStmt(CXXForRangeStmt* s, DataRecursionQueue* = nullptr) {
    if (s->getLoopVariable() != nullptr && s->getRangeInit() != nullptr) loop_ranges_[s->getLoopVariable()] = s->getRangeInit();
    return RecursiveASTVisitor::TraverseCXXForRangeStmt(s);
  }

  // What a function that answers a record gives back, so that a value it
  // made is weighed by where its own parts come from.
  bool VisitReturnStmt(ReturnStmt* r) {
    const FunctionDecl* f = enclosing_function(frames_.size() - 1);
    if (f == nullptr || r->getRetValue() == nullptr) return true;
    QualType t = f->getReturnType();
    if (t->isReferenceType() || t->isDependentType() || t->getAsCXXRecordDecl() == nullptr) return true;
    if (const auto* m = dyn_cast<CXXMethodDecl>(f); m != nullptr && m->getParent()->isLambda()) return true;
    std::string file;
    unsigned line = 0;
    if (!record_place(r->getReturnLoc(), file, line) || !starts_with_any(file, options_.use_dirs)) return true;
    // "made": built here (by member writes or a braced list), which the check sees.
    returns_.insert({function_key(f), source_of(r->getRetValue()).value_or("made")});
    return true;
  }
 private:

  // A record assigned whole: each of its members (and of the records
  // declared with it that it holds) is written, with where the value came
  // from (check.py decides whether that is a write: a copy within the state
  // is none, nor a value made where the check sees its members written).
  void whole_write(QualType t, SourceLocation where, const std::string& maker) {
    std::set<const CXXRecordDecl*> seen;
    whole_write(t, where, maker, "", seen, 0);
  }
  void whole_write(QualType t, SourceLocation where, const std::string& maker, const std::string& holder_file,
                   std::set<const CXXRecordDecl*>& seen, int depth) {
    if (t.isNull() || depth > 12) return;
    t = t.getNonReferenceType().getCanonicalType();
    if (const auto* a = dyn_cast<ArrayType>(t.getTypePtr()))
      return whole_write(a->getElementType(), where, maker, holder_file, seen, depth + 1);
    const CXXRecordDecl* rd = t->getAsCXXRecordDecl();
    if (rd == nullptr || !rd->hasDefinition() || !seen.insert(rd).second) return;
    if (const auto* spec = dyn_cast<ClassTemplateSpecializationDecl>(rd)) {
      // A container's elements: the standard library's, or a list of our own
      // (not what a pointer or a view only points at).
      static const std::set<std::string> containers = {"std::optional", "std::vector", "std::array", "std::variant",
                                                       "std::deque", "std::pair", "std::tuple", "std::map"};
      if (containers.count(spec->getSpecializedTemplate()->getQualifiedNameAsString()) || closed(rd->getDefinition())) {
        for (const TemplateArgument& arg : spec->getTemplateArgs().asArray()) {
          if (arg.getKind() == TemplateArgument::Type)
            whole_write(arg.getAsType(), where, maker, holder_file, seen, depth + 1);
          if (arg.getKind() == TemplateArgument::Pack)
            for (const TemplateArgument& p : arg.pack_elements())
              if (p.getKind() == TemplateArgument::Type)
                whole_write(p.getAsType(), where, maker, holder_file, seen, depth + 1);
        }
        return;
      }
    }
    if (closed(rd->getDefinition())) return;
    const RecordDecl* pattern = rd;
    if (const auto* spec = dyn_cast<ClassTemplateSpecializationDecl>(rd))
      pattern = spec->getSpecializedTemplate()->getTemplatedDecl();
    std::string file;
    unsigned line = 0;
    if (!record_place(pattern->getLocation(), file, line)) return;
    // A record declared elsewhere is a value of its own kind, made by its own writers.
    if (!holder_file.empty() && file != holder_file) return;
    for (const FieldDecl* f : rd->getDefinition()->fields()) {
      if (f->isUnnamedBitfield()) continue;
      record(f, Use::Whole, where, nullptr, &maker);
      whole_write(f->getType(), where, maker, file, seen, depth + 1);
    }
  }

  // The project records a type holds, and whether it owns them (false through
  // a pointer, a reference or a view to a const value).
  void held_records(QualType t, bool owned, std::set<std::pair<std::string, bool>>& out, int depth = 0) const {
    if (t.isNull() || depth > 12) return;
    t = t.getCanonicalType();
    if (const auto* r = t->getAs<ReferenceType>()) {
      QualType p = r->getPointeeType();
      held_records(p, owned && !p.isConstQualified(), out, depth + 1);
      return;
    }
    if (const auto* p = t->getAs<PointerType>()) {
      QualType q = p->getPointeeType();
      held_records(q, owned && !q.isConstQualified(), out, depth + 1);
      return;
    }
    if (const auto* a = dyn_cast<ArrayType>(t.getTypePtr())) {
      held_records(a->getElementType(), owned, out, depth + 1);
      return;
    }
    const CXXRecordDecl* rd = t->getAsCXXRecordDecl();
    if (rd == nullptr) return;
    const RecordDecl* pattern = rd;
    if (const auto* spec = dyn_cast<ClassTemplateSpecializationDecl>(rd)) {
      pattern = spec->getSpecializedTemplate()->getTemplatedDecl();
      std::string tname = spec->getSpecializedTemplate()->getQualifiedNameAsString();
      bool view = tname == "std::shared_ptr" || tname == "std::span" || tname == "std::weak_ptr" ||
                  tname == "std::reference_wrapper" || tname == "std::basic_string_view";
      for (const TemplateArgument& arg : spec->getTemplateArgs().asArray()) {
        auto one = [&](const TemplateArgument& a) {
          if (a.getKind() != TemplateArgument::Type) return;
          QualType at = a.getAsType();
          bool o = owned && !(view && at.isConstQualified());
          held_records(at, o, out, depth + 1);
        };
        if (arg.getKind() == TemplateArgument::Pack) {
          for (const TemplateArgument& p : arg.pack_elements()) one(p);
        } else {
          one(arg);
        }
      }
    }
    std::string file;
    unsigned line = 0;
    if (record_place(pattern->getLocation(), file, line) && starts_with_any(file, options_.record_dirs))
      out.insert({record_name(rd), owned});
  }

  void aggregate_writes(const InitListExpr* e) {
    if (!seen_lists_.insert(e).second) return;
    for (unsigned i = 0; i < e->getNumInits(); ++i)
      if (const auto* inner = dyn_cast_or_null<InitListExpr>(e->getInit(i)->IgnoreImplicit())) aggregate_writes(inner);
    const CXXRecordDecl* rd = e->getType()->getAsCXXRecordDecl();
    if (rd == nullptr || !rd->hasDefinition()) return;
    if (rd->isUnion()) {
      if (const FieldDecl* f = e->getInitializedFieldInUnion())
        if (e->getNumInits() > 0 && !isa<ImplicitValueInitExpr>(e->getInit(0))) record(f, Use::Write, e->getInit(0)->getBeginLoc());
      return;
    }
    unsigned index = rd->getNumBases();
    for (const FieldDecl* f : rd->fields()) {
      if (f->isUnnamedBitfield()) continue;
      if (index >= e->getNumInits()) break;
      const Expr* init = e->getInit(index++);
      if (init == nullptr || isa<ImplicitValueInitExpr>(init) || isa<CXXDefaultInitExpr>(init)) continue;
      // A member the list leaves out, of a class type: made by its default constructor.
      if (const auto* c = dyn_cast<CXXConstructExpr>(init->IgnoreImplicit()); c != nullptr && c->getNumArgs() == 0) continue;
      SourceLocation loc = init->getBeginLoc();
      if (loc.isInvalid()) loc = e->getBeginLoc();
      record(f, Use::Write, loc);
      if (!f->getType()->isReferenceType())
        if (auto source = source_of(init)) whole_write(f->getType(), loc, *source);
    }
  }

  // An element of a braced list: bound to a member that is a non-const
  // reference, it is handed on; otherwise its value is read.
  static Use list_element_use(const InitListExpr* list, const Expr* element) {
    const InitListExpr* semantic = list->isSemanticForm() ? list : list->getSemanticForm();
    if (semantic == nullptr || element == nullptr) return Use::Read;
    const CXXRecordDecl* rd = semantic->getType()->getAsCXXRecordDecl();
    if (rd == nullptr || !rd->hasDefinition() || rd->isUnion()) return Use::Read;
    unsigned index = 0;
    for (; index < semantic->getNumInits(); ++index) {
      const Expr* init = semantic->getInit(index);
      if (init == element || (init != nullptr && init->IgnoreImplicit() == element->IgnoreImplicit())) break;
    }
    if (index == semantic->getNumInits() || index < rd->getNumBases()) return Use::Read;
    unsigned i = rd->getNumBases();
    for (const FieldDecl* f : rd->fields()) {
      if (f->isUnnamedBitfield()) continue;
      if (i++ == index) return non_const_lvalue_ref(f->getType()) ? Use::Ref : Use::Read;
    }
    return Use::Read;
  }

  // The member of a braced list's record that an element of it initializes.
  static const FieldDecl* list_element_field(const InitListExpr* list, const Expr* element) {
    const InitListExpr* semantic = list->isSemanticForm() ? list : list->getSemanticForm();
    if (semantic == nullptr || element == nullptr) return nullptr;
    const CXXRecordDecl* rd = semantic->getType()->getAsCXXRecordDecl();
    if (rd == nullptr || !rd->hasDefinition() || rd->isUnion()) return nullptr;
    unsigned index = 0;
    for (; index < semantic->getNumInits(); ++index) {
      const Expr* init = semantic->getInit(index);
      if (init == element || (init != nullptr && init->IgnoreImplicit() == element->IgnoreImplicit())) break;
    }
    if (index == semantic->getNumInits() || index < rd->getNumBases()) return nullptr;
    unsigned i = rd->getNumBases();
    for (const FieldDecl* f : rd->fields()) {
      if (f->isUnnamedBitfield()) continue;
      if (i++ == index) return f->getType()->isReferenceType() ? nullptr : f;
    }
    return nullptr;
  }

  static bool non_const_lvalue_ref(QualType t) {
    return t->isLValueReferenceType() && !t.getNonReferenceType().isConstQualified();
  }

  static bool is_std(const NamedDecl* d) {
    return d != nullptr && d->getDeclContext()->isStdNamespace();
  }

  // What passing `arg` as argument `index` of `callee` does to it.
  Use argument_use(const FunctionDecl* callee, unsigned index, const Expr* arg) const {
    if (callee == nullptr || index >= callee->getNumParams()) return Use::Read;
    QualType t = callee->getParamDecl(index)->getType();
    if (t->isLValueReferenceType()) {
      if (t.getNonReferenceType().isConstQualified()) return Use::Read;
      if (forwarding(callee, index)) return Use::Read;
      return Use::Ref;
    }
    if (t->isPointerType() && !t->getPointeeType().isConstQualified()) {
      const auto* cast = dyn_cast<ImplicitCastExpr>(arg);
      if (cast != nullptr && cast->getCastKind() == CK_ArrayToPointerDecay) return Use::Ref;
      if (isa<UnaryOperator>(arg)) return Use::Ref;
    }
    if (const CXXRecordDecl* rd = t->getAsCXXRecordDecl()) {
      if (const auto* spec = dyn_cast<ClassTemplateSpecializationDecl>(rd)) {
        std::string n = spec->getSpecializedTemplate()->getQualifiedNameAsString();
        if ((n == "std::span" || n == "std::reference_wrapper") && spec->getTemplateArgs().size() > 0 &&
            spec->getTemplateArgs()[0].getKind() == TemplateArgument::Type &&
            !spec->getTemplateArgs()[0].getAsType().isConstQualified())
          return Use::Ref;
      }
    }
    return Use::Read;
  }

  // Whether parameter `index` of an instantiated function is a forwarding
  // reference in its template (it binds to whatever it is given, and reads it).
  static bool forwarding(const FunctionDecl* callee, unsigned index) {
    const FunctionDecl* pattern = callee->getTemplateInstantiationPattern();
    if (pattern == nullptr) return false;
    unsigned i = 0;
    for (const ParmVarDecl* p : pattern->parameters()) {
      QualType t = p->getType();
      if (p->isParameterPack()) {
        if (const auto* exp = t->getAs<PackExpansionType>()) t = exp->getPattern();
        if (const auto* r = t->getAs<RValueReferenceType>()) return r->getPointeeType()->isTemplateTypeParmType();
        return false;
      }
      if (i == index) {
        if (const auto* r = t->getAs<RValueReferenceType>())
          return r->getPointeeType()->isTemplateTypeParmType() && !r->getPointeeType().isConstQualified();
        return false;
      }
      ++i;
    }
    return false;
  }

  static bool assignment_operator(OverloadedOperatorKind k) { return k == OO_Equal; }
  static bool compound_operator(OverloadedOperatorKind k) {
    switch (k) {
      case OO_PlusEqual: case OO_MinusEqual: case OO_StarEqual: case OO_SlashEqual: case OO_PercentEqual:
      case OO_CaretEqual: case OO_AmpEqual: case OO_PipeEqual: case OO_LessLessEqual: case OO_GreaterGreaterEqual:
      case OO_PlusPlus: case OO_MinusMinus:
        return true;
      default:
        return false;
    }
  }

  // Whether the class of a non-const method also has a const one of that
  // name: the non-const one then only gives access, chosen because the
  // object is not const.
  static bool has_const_twin(const CXXMethodDecl* m) {
    if (m->getIdentifier() == nullptr && !m->isOverloadedOperator()) return false;
    for (const NamedDecl* d : m->getParent()->lookup(m->getDeclName())) {
      const auto* other = dyn_cast<CXXMethodDecl>(d->getUnderlyingDecl());
      if (other == nullptr) {
        if (const auto* t = dyn_cast<FunctionTemplateDecl>(d)) other = dyn_cast<CXXMethodDecl>(t->getTemplatedDecl());
      }
      if (other != nullptr && other != m && other->isConst()) return true;
    }
    return false;
  }

  // What a use of the object of a non-const method does: a method that
  // hands out a reference or pointer to a part is as its result is used;
  // one that has a const twin and returns a value (an iterator, a count)
  // reads; any other changes the object.
  Use non_const_method(const CXXMethodDecl* m, size_t call_frame) const {
    QualType r = m->getReturnType();
    bool twin = has_const_twin(m);
    if (r->isReferenceType() || r->isPointerType()) {
      Use u = classify_from(call_frame);
      if (u == Use::Ignore) return Use::Write;
      // Without a const twin the call may change the object as it hands out the part.
      return !twin && u == Use::Read ? Use::Ref : u;
    }
    if (twin) {
      std::string name = m->getNameAsString();
      if (name == "begin" || name == "end" || name == "rbegin" || name == "rend") return Use::Ref;
      return Use::Read;
    }
    // A call whose answer is used both changes the object and reads it (an
    // object that works, not a value kept); one whose answer is dropped writes.
    if (!r->isVoidType() && classify_from(call_frame) != Use::Ignore) return Use::Ref;
    // An object of the engine's or the converter's: a service its own code
    // reads, not a value the state keeps.
    std::string file;
    unsigned line = 0;
    if (record_place(m->getParent()->getLocation(), file, line) && !starts_with_any(file, options_.own_dirs))
      return Use::Ref;
    return Use::Write;
  }

  const FunctionDecl* enclosing_function(size_t from) const {
    for (size_t j = from; j-- > 0;) {
      if (frames_[j].decl != nullptr)
        if (const auto* f = dyn_cast<FunctionDecl>(frames_[j].decl)) return f;
      if (frames_[j].stmt != nullptr)
        if (const auto* l = dyn_cast<LambdaExpr>(frames_[j].stmt)) return l->getCallOperator();
    }
    return nullptr;
  }

  Use classify() const { return classify_from(frames_.size() - 1); }

  static bool range_access(const std::string& n) {
    return n == "begin" || n == "end" || n == "data" || n == "rbegin" || n == "rend" || n == "cbegin" || n == "cend";
  }

  // The algorithm's name when `f` is the call operator of one of the ranges
  // algorithms (std::ranges::__fill_fn and the like), else "".
  static std::string ranges_algorithm(const FunctionDecl* f) {
    const auto* m = dyn_cast_or_null<CXXMethodDecl>(f);
    if (m == nullptr || m->getOverloadedOperator() != OO_Call) return "";
    const CXXRecordDecl* rd = m->getParent();
    const auto* ns = dyn_cast<NamespaceDecl>(rd->getDeclContext());
    if (ns == nullptr || ns->getName() != "ranges" || !ns->getParent()->isStdNamespace()) return "";
    std::string n = rd->getNameAsString();
    if (n.size() > 5 && n.compare(0, 2, "__") == 0 && n.compare(n.size() - 3, 3, "_fn") == 0) return n.substr(2, n.size() - 5);
    return "";
  }

  // What an algorithm of the standard library (or the C library's memset,
  // memcpy, memmove) does with its argument `index` (counted after the
  // function object for the ranges ones): fills and copies write their
  // destination and read their source; sorts and the like change their
  // range in place; none for an algorithm it does not know.
  static std::optional<Use> algorithm_use(const std::string& name, bool ranges, const CallExpr* call, unsigned index) {
    unsigned first = ranges ? 1 : 0;  // the ranges algorithms' call operator counts its object first
    if (index < first || index >= call->getNumArgs()) return std::nullopt;
    unsigned i = index - first, n = call->getNumArgs() - first;
    auto type_of = [&](unsigned k) { return call->getArg(first + k)->getType().getCanonicalType().getUnqualifiedType(); };
    // Whether the first two arguments are an iterator pair (else a range and the next).
    bool pair = n >= 2 && type_of(0) == type_of(1);
    static const std::set<std::string> fills = {"fill", "fill_n", "generate", "generate_n", "iota",
                                                "uninitialized_fill", "uninitialized_fill_n", "memset"};
    static const std::set<std::string> in_place = {
        "sort", "stable_sort", "partial_sort", "nth_element", "reverse", "rotate", "shuffle", "replace", "replace_if",
        "remove", "remove_if", "unique", "partition", "stable_partition", "make_heap", "push_heap", "pop_heap",
        "sort_heap", "next_permutation", "prev_permutation", "swap_ranges"};
    // The destination's place in the iterator form.
    static const std::map<std::string, unsigned> copies = {
        {"copy", 2}, {"copy_n", 2}, {"copy_if", 2}, {"copy_backward", 2}, {"move", 2}, {"move_backward", 2},
        {"replace_copy", 2}, {"replace_copy_if", 2}, {"reverse_copy", 2}, {"remove_copy", 2},
        {"remove_copy_if", 2}, {"unique_copy", 2}, {"rotate_copy", 3}, {"memcpy", 0}, {"memmove", 0}};
    if (fills.count(name)) {
      if (i == 0 || (i == 1 && pair && name != "memset")) return Use::Write;
      return Use::Read;
    }
    if (in_place.count(name)) {
      if (i == 0 || (i == 1 && pair)) return Use::Modify;
      return name == "swap_ranges" ? Use::Modify : Use::Read;
    }
    unsigned out;
    if (name == "transform") {
      // (first, last, out, op) or (first1, last1, first2, out, op); a range form drops each last.
      out = ranges && !pair ? (n == 3 ? 1 : 2) : (n == 4 ? 2 : 3);
    } else if (auto it = copies.find(name); it != copies.end()) {
      out = it->second;
      if (ranges && !pair && name != "copy_n") out -= 1;
    } else {
      return std::nullopt;
    }
    return i == out ? Use::Write : Use::Read;
  }

  // Whether the iterator, pointer or range made by the expression in frame
  // `j` goes straight into an algorithm's argument, and what it does there.
  std::optional<Use> algorithm_use_above(size_t j) const {
    const Stmt* child = frames_[j].stmt;
    for (size_t k = j; k-- > 0;) {
      const Stmt* p = frames_[k].stmt;
      if (p == nullptr) return std::nullopt;
      if (isa<ParenExpr, ImplicitCastExpr, MaterializeTemporaryExpr, CXXBindTemporaryExpr, ExprWithCleanups>(p)) {
        child = p;
        continue;
      }
      if (const auto* c = dyn_cast<CXXConstructExpr>(p); c != nullptr && c->getNumArgs() == 1) {
        child = p;
        continue;
      }
      const auto* call = dyn_cast<CallExpr>(p);
      if (call == nullptr) return std::nullopt;
      unsigned index = 0;
      for (; index < call->getNumArgs(); ++index)
        if (call->getArg(index) == child) break;
      if (index == call->getNumArgs()) return std::nullopt;
      const FunctionDecl* callee = call->getDirectCallee();
      if (std::string name = ranges_algorithm(callee); !name.empty()) return algorithm_use(name, true, call, index);
      if (callee == nullptr || isa<CXXMethodDecl>(callee)) return std::nullopt;
      std::string name = callee->getNameAsString();
      bool c_library = (name == "memset" || name == "memcpy" || name == "memmove") &&
                       (is_std(callee) || callee->getDeclContext()->isTranslationUnit() || callee->isExternC());
      if (!is_std(callee) && !c_library) return std::nullopt;
      return algorithm_use(name, false, call, index);
    }
    return std::nullopt;
  }

  // Whether a conversion keeps the value it converts (a copy through it is a copy).
  static bool keeps_value(CastKind k) {
    switch (k) {
      case CK_LValueToRValue: case CK_NoOp: case CK_IntegralCast: case CK_FloatingCast: case CK_IntegralToFloating:
      case CK_FloatingToIntegral: case CK_IntegralToBoolean: case CK_FloatingToBoolean:
        return true;
      default:
        return false;
    }
  }

  // Where the value of the expression in frame `i` goes when it is only
  // stored: the right side of a plain assignment, an element of a braced
  // list, a member's initializer, a local's initializer; through
  // conversions that keep the value and std::move.
  Target copy_target(size_t i) const {
    const Stmt* child = frames_[i].stmt;
    for (size_t j = i; j-- > 0;) {
      const Frame& f = frames_[j];
      if (f.init != nullptr) {
        const FieldDecl* m = f.init->getMember();
        if (m != nullptr && !m->getType()->isReferenceType()) return Target{m, nullptr};
        return {};
      }
      if (f.decl != nullptr) {
        const auto* v = dyn_cast<VarDecl>(f.decl);
        if (v != nullptr && v->isLocalVarDecl() && !v->isStaticLocal() && !isa<ParmVarDecl>(v) &&
            !isa<DecompositionDecl>(v) && !v->getType()->isReferenceType() && v->getInit() != nullptr)
          return Target{nullptr, v};
        return {};
      }
      const Stmt* p = f.stmt;
      if (isa<ParenExpr, ExprWithCleanups, MaterializeTemporaryExpr, CXXBindTemporaryExpr, ConstantExpr>(p)) {
        child = p;
        continue;
      }
      if (const auto* c = dyn_cast<CastExpr>(p)) {
        if (!keeps_value(c->getCastKind())) return {};
        child = p;
        continue;
      }
      if (const auto* c = dyn_cast<CXXConstructExpr>(p)) {
        if (c->getNumArgs() != 1 || !c->getConstructor()->isCopyOrMoveConstructor()) return {};
        child = p;
        continue;
      }
      if (const auto* op = dyn_cast<CXXOperatorCallExpr>(p)) {
        if (op->getOperator() == OO_Equal && op->getNumArgs() == 2 && op->getArg(1) == child)
          return Target{field_of(op->getArg(0)), nullptr};
        return {};
      }
      if (const auto* call = dyn_cast<CallExpr>(p)) {
        const FunctionDecl* callee = call->getDirectCallee();
        if (callee != nullptr && is_std(callee) && call->getNumArgs() == 1 &&
            (callee->getNameAsString() == "move" || callee->getNameAsString() == "forward")) {
          child = p;
          continue;
        }
        return {};
      }
      if (const auto* b = dyn_cast<BinaryOperator>(p)) {
        if (b->getOpcode() == BO_Assign && b->getRHS() == child) return Target{field_of(b->getLHS()), nullptr};
        return {};
      }
      if (isa<DesignatedInitExpr>(p)) continue;  // the list finds its element by the value
      if (const auto* list = dyn_cast<InitListExpr>(p)) return Target{list_element_field(list, dyn_cast<Expr>(child)), nullptr};
      return {};
    }
    return {};
  }

  // What the context of the expression in frame `i` does with it.
  Use classify_from(size_t i) const {
    const Stmt* child = frames_[i].stmt;
    for (size_t j = i; j-- > 0;) {
      const Frame& f = frames_[j];
      if (f.init != nullptr) {
        const FieldDecl* m = f.init->getMember();
        return m != nullptr && non_const_lvalue_ref(m->getType()) ? Use::Ref : Use::Read;
      }
      if (f.decl != nullptr) {
        if (const auto* v = dyn_cast<VarDecl>(f.decl)) return non_const_lvalue_ref(v->getType()) ? Use::Ref : Use::Read;
        return Use::Read;
      }
      const Stmt* p = f.stmt;
      if (const auto* e = dyn_cast<Expr>(p); e != nullptr && (e->isTypeDependent() || e->isValueDependent()))
        return Use::Ignore;  // the instantiations say what happens
      if (isa<ParenExpr, ExprWithCleanups, MaterializeTemporaryExpr, CXXBindTemporaryExpr, ConstantExpr,
              SubstNonTypeTemplateParmExpr>(p)) {
        child = p;
        continue;
      }
      if (const auto* c = dyn_cast<ImplicitCastExpr>(p)) {
        switch (c->getCastKind()) {
          case CK_LValueToRValue: return Use::Read;
          case CK_ToVoid: return Use::Ignore;
          case CK_ArrayToPointerDecay:
            if (auto u = algorithm_use_above(j)) return *u;
            child = p;
            continue;
          case CK_NoOp: case CK_DerivedToBase: case CK_UncheckedDerivedToBase: case CK_BaseToDerived:
          case CK_LValueBitCast:
            child = p;
            continue;
          default: return Use::Read;
        }
      }
      if (const auto* c = dyn_cast<ExplicitCastExpr>(p)) {
        if (c->getCastKind() == CK_ToVoid) return Use::Ignore;
        QualType t = c->getTypeAsWritten();
        if (non_const_lvalue_ref(t)) return Use::Ref;
        return Use::Read;
      }
      if (const auto* m = dyn_cast<MemberExpr>(p)) {
        if (const auto* method = dyn_cast<CXXMethodDecl>(m->getMemberDecl())) {
          if (method->isStatic()) return Use::Ignore;
          // The call is the next frame up.
          size_t call = j;
          if (call > 0 && frames_[call - 1].stmt != nullptr && isa<CXXMemberCallExpr>(frames_[call - 1].stmt)) --call;
          // Its range handed to an algorithm: as the algorithm uses it.
          if (range_access(method->getNameAsString()) && call != j)
            if (auto u = algorithm_use_above(call)) return *u;
          if (method->isConst()) return Use::Read;
          return non_const_method(method, call);
        }
        if (m->isArrow()) {
          // A pointer value: a decayed array or a part's pointer handed out by a method.
          child = p;
          continue;
        }
        child = p;
        continue;
      }
      if (const auto* a = dyn_cast<ArraySubscriptExpr>(p)) {
        if (a->getIdx() == child) return Use::Read;
        child = p;
        continue;
      }
      if (const auto* u = dyn_cast<UnaryOperator>(p)) {
        // Counted on, and its new or old value used: read as well.
        if (u->isIncrementDecrementOp()) return classify_from(j) == Use::Ignore ? Use::Modify : Use::Ref;
        if (u->getOpcode() == UO_AddrOf) {
          if (auto a = algorithm_use_above(j)) return *a;
          // Reads when the address is taken as a pointer to const.
          QualType t = u->getType();
          if (j > 0 && frames_[j - 1].stmt != nullptr) {
            if (const auto* c = dyn_cast<ImplicitCastExpr>(frames_[j - 1].stmt)) t = c->getType();
          } else if (j > 0 && frames_[j - 1].decl != nullptr) {
            if (const auto* v = dyn_cast<VarDecl>(frames_[j - 1].decl)) t = v->getType();
          }
          return t->isPointerType() && t->getPointeeType().isConstQualified() ? Use::Read : Use::Ref;
        }
        if (u->getOpcode() == UO_Deref || u->getOpcode() == UO_Extension) {
          child = p;
          continue;
        }
        return Use::Read;
      }
      if (const auto* b = dyn_cast<BinaryOperator>(p)) {
        if (b->getOpcode() == BO_Comma) {
          if (b->getLHS() == child) return Use::Ignore;
          child = p;
          continue;
        }
        if (b->isAssignmentOp()) {
          if (b->getLHS() != child) return Use::Read;
          if (!b->isCompoundAssignmentOp()) return Use::Write;
          return classify_from(j) == Use::Ignore ? Use::Modify : Use::Ref;
        }
        if (b->isPtrMemOp()) return Use::Ref;
        return Use::Read;
      }
      if (const auto* c = dyn_cast<AbstractConditionalOperator>(p)) {
        if (c->getCond() == child) return Use::Read;
        if (isa<BinaryConditionalOperator>(p)) return Use::Read;
        child = p;
        continue;
      }
      if (const auto* op = dyn_cast<CXXOperatorCallExpr>(p)) {
        unsigned index = 0;
        bool found = false;
        for (; index < op->getNumArgs(); ++index)
          if (op->getArg(index) == child) {
            found = true;
            break;
          }
        if (!found) return Use::Read;  // the callee
        const auto* callee = dyn_cast_or_null<FunctionDecl>(op->getCalleeDecl());
        // A range handed whole to one of the ranges algorithms.
        if (std::string name = ranges_algorithm(callee); !name.empty() && index > 0)
          if (auto u = algorithm_use(name, true, op, index)) return *u;
        OverloadedOperatorKind k = op->getOperator();
        if (const auto* method = dyn_cast_or_null<CXXMethodDecl>(callee)) {
          if (index == 0) {
            if (assignment_operator(k)) return Use::Write;
            if (compound_operator(k)) return Use::Modify;
            if (method->isConst()) return Use::Read;
            return non_const_method(method, j);
          }
          return argument_use(callee, index - 1, dyn_cast<Expr>(child));
        }
        if (index == 0 && callee != nullptr && callee->getNumParams() > 0 &&
            non_const_lvalue_ref(callee->getParamDecl(0)->getType())) {
          if (assignment_operator(k)) return Use::Write;
          if (compound_operator(k)) return Use::Modify;
        }
        return argument_use(callee, index, dyn_cast<Expr>(child));
      }
      if (const auto* call = dyn_cast<CallExpr>(p)) {
        if (call->getCallee() == child) return Use::Read;
        const FunctionDecl* callee = call->getDirectCallee();
        if (callee != nullptr && is_std(callee)) {
          std::string n = callee->getNameAsString();
          if (n == "move" || n == "forward") {
            child = p;
            continue;
          }
          if (n == "as_const") return Use::Read;
          // Taking a value and leaving another: the reader consuming what a
          // writer set (a request, a changed flag), not a writer of its own.
          if (n == "exchange" && call->getNumArgs() > 0 && call->getArg(0) == child) return Use::Read;
          // std::begin(x) and the like: as what takes the iterator uses it.
          if (range_access(n) && call->getNumArgs() == 1)
            if (auto u = algorithm_use_above(j)) return *u;
        }
        unsigned index = 0;
        for (; index < call->getNumArgs(); ++index)
          if (call->getArg(index) == child) break;
        return argument_use(callee, index, dyn_cast<Expr>(child));
      }
      if (const auto* c = dyn_cast<CXXConstructExpr>(p)) {
        unsigned index = 0;
        for (; index < c->getNumArgs(); ++index)
          if (c->getArg(index) == child) break;
        return argument_use(c->getConstructor(), index, dyn_cast<Expr>(child));
      }
      if (isa<ReturnStmt>(p)) {
        const FunctionDecl* fn = enclosing_function(j);
        if (fn != nullptr && non_const_lvalue_ref(fn->getReturnType())) return Use::Ref;
        return Use::Read;
      }
      if (const auto* r = dyn_cast<CXXForRangeStmt>(p)) {
        if (r->getRangeInit() != child) return Use::Read;
        const VarDecl* v = r->getLoopVariable();
        return v != nullptr && non_const_lvalue_ref(v->getType()) ? Use::Ref : Use::Read;
      }
      if (const auto* list = dyn_cast<InitListExpr>(p)) return list_element_use(list, dyn_cast<Expr>(child));
      if (isa<CXXDependentScopeMemberExpr, CXXUnresolvedConstructExpr, UnresolvedLookupExpr, ParenListExpr>(p))
        return Use::Ignore;
      if (isa<Expr>(p)) return Use::Read;
      // A statement of its own: its value is thrown away. A condition is
      // read (its value reached it through a cast above).
      if (const auto* s = dyn_cast<IfStmt>(p); s != nullptr && s->getCond() == child) return Use::Read;
      if (const auto* s = dyn_cast<SwitchStmt>(p); s != nullptr && s->getCond() == child) return Use::Read;
      return Use::Ignore;
    }
    return Use::Ignore;
  }

  ASTContext& context_;
  SourceManager& sm_;
  const Options& options_;
  std::vector<Frame> frames_;
  std::map<std::string, std::string> records_;
  // (record, field, use, file, method, maker of a whole value, writing
  // function) and (from record, from field, to record, to field, file,
  // method), each with its first line; (method called, file, method it is
  // called from, function it is called from) with its first line.
  std::map<std::tuple<std::string, std::string, Use, std::string, std::string, std::string, std::string>, unsigned>
      uses_;
  std::map<std::tuple<std::string, std::string, std::string, std::string, std::string, std::string>, unsigned> copies_;
  std::map<std::tuple<std::string, std::string, std::string, std::string>, unsigned> calls_;
  std::map<const VarDecl*, Local> locals_;
  std::map<const VarDecl*, const Expr*> loop_ranges_;
  std::set<std::pair<std::string, std::string>> returns_;  // (function, where what it answers comes from)
  std::set<const InitListExpr*> seen_lists_;
  const FunctionDecl* instantiated_ = nullptr;
};

// Counts the errors clang finds (a source clang cannot read whole is still
// read as far as it can) and keeps the first few.
class Errors : public DiagnosticConsumer {
 public:
  void HandleDiagnostic(DiagnosticsEngine::Level level, const Diagnostic& info) override {
    DiagnosticConsumer::HandleDiagnostic(level, info);
    if (level < DiagnosticsEngine::Error) return;
    if (first.size() < 5) {
      llvm::SmallString<200> text;
      info.FormatDiagnostic(text);
      std::string where;
      if (info.hasSourceManager() && info.getLocation().isValid()) {
        PresumedLoc p = info.getSourceManager().getPresumedLoc(info.getLocation());
        if (p.isValid()) where = std::string(p.getFilename()) + ":" + std::to_string(p.getLine()) + ": ";
      }
      first.push_back(where + text.str().str());
    }
  }
  std::vector<std::string> first;
};

// Whether the reading reached its end and its output was written; kept by
// main, since the consumer ends with the run.
struct Outcome {
  bool written = false;
  bool failed = false;
};

class Consumer : public ASTConsumer {
 public:
  // Functions of templates instantiated here: those of a class the
  // precompiled header holds are not under any declaration read here.
  void HandleCXXImplicitFunctionInstantiation(FunctionDecl* d) override { instantiated_.push_back(d); }
  // constexpr functions are instantiated at once, and handed on as
  // declarations of the top level.
  bool HandleTopLevelDecl(DeclGroupRef group) override {
    for (Decl* d : group)
      if (auto* f = dyn_cast<FunctionDecl>(d); f != nullptr && f->isFromASTFile() && f->isTemplateInstantiation())
        instantiated_.push_back(f);
    return true;
  }

  Consumer(const Options& options, Errors& errors, Outcome& outcome) : options_(options), errors_(errors), outcome_(outcome) {}
  void HandleTranslationUnit(ASTContext& context) override {
    Reader reader(context, options_);
    reader.TraverseDecl(context.getTranslationUnitDecl());
    for (FunctionDecl* d : instantiated_) reader.TraverseInstantiated(d);
    reader.finish();
    std::ofstream os(options_.out + ".part");
    reader.write(os, errors_.getNumErrors(), errors_.first);
    os.close();
    if (!os || std::rename((options_.out + ".part").c_str(), options_.out.c_str()) != 0) {
      std::cerr << "[field-use] cannot write " << options_.out << "\n";
      outcome_.failed = true;
    }
    outcome_.written = true;
  }

 private:
  const Options& options_;
  Errors& errors_;
  Outcome& outcome_;
  std::vector<FunctionDecl*> instantiated_;
};

class Action : public ASTFrontendAction {
 public:
  Action(const Options& options, Errors& errors, Outcome& outcome) : options_(options), errors_(errors), outcome_(outcome) {}
  std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance&, llvm::StringRef) override {
    return std::make_unique<Consumer>(options_, errors_, outcome_);
  }

 private:
  const Options& options_;
  Errors& errors_;
  Outcome& outcome_;
};

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    if (comma == std::string::npos) comma = s.size();
    if (comma > start) out.push_back(s.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string resource_dir;
  std::vector<std::string> args{"clang++"};
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) {
      std::cerr << "[field-use] " << a << " needs a value\n";
      return 2;
    }
    std::string v = argv[++i];
    if (a == "--root") options.root = v.back() == '/' ? v : v + "/";
    else if (a == "--records") options.record_dirs = split(v);
    else if (a == "--uses") options.use_dirs = split(v);
    else if (a == "--attributed") options.attributed = split(v);
    else if (a == "--own") options.own_dirs = split(v);
    else if (a == "--out") options.out = v;
    else if (a == "--resource-dir") resource_dir = v;
    else {
      std::cerr << "[field-use] unknown option " << a << "\n";
      return 2;
    }
  }
  for (; i < argc; ++i) args.push_back(argv[i]);
  if (options.own_dirs.empty()) options.own_dirs = options.record_dirs;
  if (options.root.empty() || options.out.empty() || args.size() < 2) {
    std::cerr << "usage: field-use --root DIR --records DIRS --uses DIRS --out FILE [--attributed DIRS] [--own DIRS]\n"
                 "                 [--resource-dir DIR] -- ARGS... SOURCE\n";
    return 2;
  }
  args.insert(args.begin() + 1, "-fsyntax-only");
  if (!resource_dir.empty()) {
    args.insert(args.begin() + 1, resource_dir);
    args.insert(args.begin() + 1, "-resource-dir");
  }
  Errors errors;
  Outcome outcome;
  auto files = llvm::makeIntrusiveRefCnt<FileManager>(FileSystemOptions());
  tooling::ToolInvocation invocation(args, std::make_unique<Action>(options, errors, outcome), files.get());
  invocation.setDiagnosticConsumer(&errors);
  invocation.run();
  if (!outcome.written || outcome.failed) {
    std::cerr << "[field-use] no reading of " << args.back() << "\n";
    for (const auto& e : errors.first) std::cerr << "  " << e << "\n";
    return 1;
  }
  return 0;
}
