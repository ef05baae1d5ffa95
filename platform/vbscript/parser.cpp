/*
 * Builds a Unit syntax tree from VBScript tokens by recursive descent. Parser pulls tokens from a
 * Lexer only as it reaches them and keeps them in a deque window. p_ and base_ are positions
 * counted from the source start, and forget() drops passed tokens at each statement start, so the
 * window stays about as long as one statement. program() loops over top-level statements, which
 * lead to procedure, classDecl or statement; blocks nest through block(), and expressions descend
 * through binaryLevel, unary, signedPrimary and primary to chain and postfix. Fields shared across
 * these calls decide which statements and Exit forms are allowed and how a call statement's
 * arguments are read: the current procedure, the loop depths, the single-line If depth and a
 * record of the last chain's parenthesis groups.
 */
#include "platform/vbscript/parser.h"

#include <deque>
#include <limits>

#include "platform/automation/error.h"
#include "platform/vbscript/errors.h"
#include "platform/vbscript/lexer.h"

namespace qd::vbs {
namespace {

class Parser {
 public:
  // Pulling the first token here keeps window_ non-empty, which cur() relies on from the start.
  explicit Parser(Lexer& lexer) : lexer_(lexer) { hold(pull()); }

  // The largest window size reached during parsing; parseProgram reports it through ParseStats.
  size_t mostTokensHeld() const { return mostHeld_; }

  // unit_ points at this local Unit while statements are added to it; the Unit is returned when
  // End is reached.
  Unit program() {
    Unit unit;
    unit_ = &unit;
    skipNewlines();
    while (cur().kind != Tok::End) {
      topLevelStatement();
      endOfStatement();
      skipNewlines();
    }
    return unit;
  }

  // Newlines may surround the expression; any other token after it fails with
  // kExpectedEndOfStatement.
  ExprPtr expressionOnly() {
    skipNewlines();
    ExprPtr e = expr();
    skipNewlines();
    if (cur().kind != Tok::End) fail(kExpectedEndOfStatement);
    return e;
  }

  // Tokenizing the whole source once came before parsing: an invalid character or an
  // unterminated string after a syntax error is still the error reported.
  void lexRestAfterError() {
    // If the lexer has already thrown, lexing is not resumed. Otherwise pulling on to End lets a
    // lexer error later in the source escape from this call in place of the parse error.
    if (lexerFailed_) return;
    while (pull().kind != Tok::End) {
    }
  }

 private:
  // --- tokens -------------------------------------------------------------
  // Tokens come from the lexer as the parser reaches them. The window keeps those of the
  // statement being parsed (assignOrCall may go back to a parenthesis in it); forget()
  // drops the ones before when the next statement starts. p_ counts from the source start.
  const Token& cur() const { return window_[p_ - base_]; }
  // Pulls tokens until the window reaches p_ + n. Because the lexer repeats End, looking past the
  // end just adds more End tokens.
  const Token& peek(size_t n = 1) {
    while (base_ + window_.size() <= p_ + n) hold(pull());
    return window_[p_ + n - base_];
  }
  // When p_ equals base_, the token before p_ has already been forgotten, so the front of the
  // window, the current token, is returned instead.
  const Token& previous() const { return window_[p_ > base_ ? p_ - 1 - base_ : 0]; }
  // Advancing pulls exactly one new token once p_ reaches the end of the window; at End the
  // position stays put.
  void next() {
    if (cur().kind == Tok::End) return;  // End repeats
    ++p_;
    if (base_ + window_.size() == p_) hold(pull());
  }
  void hold(Token t) {
    window_.push_back(std::move(t));
    if (window_.size() > mostHeld_) mostHeld_ = window_.size();
  }
  // After this call only tokens of the current statement remain, so assignOrCall can rewind no
  // further back than the statement's start.
  void forget() {
    while (base_ < p_) {
      window_.pop_front();
      ++base_;
    }
  }
  // Marks a lexer failure so that lexRestAfterError does not call the lexer again, then rethrows
  // the error unchanged.
  Token pull() {
    try {
      return lexer_.next();
    } catch (...) {
      lexerFailed_ = true;
      throw;
    }
  }
  bool is(Tok k) const { return cur().kind == k; }
  bool isKw(Kw k) const { return cur().kind == Tok::Name && cur().kw == k; }
  bool accept(Tok k) {
    if (!is(k)) return false;
    next();
    return true;
  }
  bool acceptKw(Kw k) {
    if (!isKw(k)) return false;
    next();
    return true;
  }
  [[noreturn]] void fail(int number) const { throw SyntaxError(number, cur().line, cur().col); }
  void expect(Tok k, int number) {
    if (!accept(k)) fail(number);
  }
  void expectKw(Kw k, int number) {
    if (!acceptKw(k)) fail(number);
  }
  // Plain names and soft keywords such as Property or Default count as names; hard keywords do
  // not.
  static bool isNameTok(const Token& t) { return t.kind == Tok::Name && (t.kw == Kw::None || isSoftKeyword(t.kw)); }
  std::string name() {
    if (!isNameTok(cur())) fail(kExpectedIdentifier);
    std::string n = cur().text;
    next();
    return n;
  }
  void skipNewlines() {
    while (is(Tok::Newline)) next();
  }
  // "End If", "End Sub", ... also end the statement before them on the same line
  // (If a Then b Else c End If, Sub F() x = 1 End Sub).
  bool atEndOfStatement() {
    // Inside a single-line If, Else also ends a statement, so "If a Then b Else c" ends b before
    // Else.
    return is(Tok::Newline) || is(Tok::End) || (singleLine_ > 0 && isKw(Kw::Else)) || atBlockEnd();
  }
  // Looks one token ahead, because only End followed by one of these words closes the statement on
  // its left.
  bool atBlockEnd() {
    if (!isKw(Kw::End)) return false;
    const Token& t = peek();
    if (t.kind != Tok::Name) return false;
    switch (t.kw) {
      case Kw::If:
      case Kw::Sub:
      case Kw::Function:
      case Kw::Property:
      case Kw::Select:
      case Kw::With: return true;
      default: return false;
    }
  }
  void endOfStatement() {
    if (!atEndOfStatement()) fail(kExpectedEndOfStatement);
  }

  // Stamps the new node with the line and column of the current token.
  template <class T>
  std::unique_ptr<T> node(auto kind) {
    return std::make_unique<T>(kind, cur().line, cur().col);
  }

  // --- top level ------------------------------------------------------------
  void topLevelStatement() {
    // Drops the tokens of the previous statement before this one is parsed.
    forget();
    if (isKw(Kw::Option)) {
      next();
      expectKw(Kw::Explicit, kExpectedIdentifier);
      unit_->optionExplicit = true;
      return;
    }
    // A procedure declared without Public or Private is public.
    bool isPublic = true;
    bool visibility = false;
    bool isDefault = false;
    if (isKw(Kw::Public) || isKw(Kw::Private)) {
      isPublic = isKw(Kw::Public);
      visibility = true;
      next();
      if (isPublic && isKw(Kw::Default)) {
        isDefault = true;
        next();
      }
    }
    if (isKw(Kw::Sub) || isKw(Kw::Function)) {
      unit_->procs.push_back(procedure(isPublic, isDefault, nullptr));
      return;
    }
    // Property Get, Let or Set outside a class fails with kMustBeInClass; a Property not followed
    // by Get, Let or Set is a name and goes on as a statement.
    if (isKw(Kw::Property) && propertyDeclaration()) fail(kMustBeInClass);
    if (isKw(Kw::Class)) {
      if (visibility) fail(kExpectedStatement);
      unit_->classes.push_back(classDecl());
      return;
    }
    // Public x or Private x without Dim declares module variables, or constants when Const
    // follows.
    if (visibility) {
      if (isKw(Kw::Const)) {
        unit_->code.push_back(constStmt());
        return;
      }
      unit_->code.push_back(dimList(StmtKind::Dim));
      return;
    }
    statement(unit_->code);
  }

  // Reads a Sub, Function or Property header with its parameters, then the body up to the matching
  // End line. owner is the enclosing class, or null at module level.
  std::unique_ptr<ProcDecl> procedure(bool isPublic, bool isDefault, ClassDecl* owner) {
    auto proc = std::make_unique<ProcDecl>();
    proc->isPublic = isPublic;
    proc->isDefault = isDefault;
    proc->owner = owner;
    proc->line = cur().line;
    proc->col = cur().col;
    Kw endKw;
    int endError;
    if (acceptKw(Kw::Sub)) {
      proc->kind = ProcKind::Sub;
      endKw = Kw::Sub;
      endError = kExpectedSub;
    } else if (acceptKw(Kw::Function)) {
      proc->kind = ProcKind::Function;
      endKw = Kw::Function;
      endError = kExpectedFunction;
    } else {
      expectKw(Kw::Property, kExpectedProperty);
      if (acceptKw(Kw::Get)) proc->kind = ProcKind::PropertyGet;
      else if (acceptKw(Kw::Let)) proc->kind = ProcKind::PropertyLet;
      else if (acceptKw(Kw::Set)) proc->kind = ProcKind::PropertySet;
      else fail(kExpectedLetSetGet);
      endKw = Kw::Property;
      endError = kExpectedProperty;
    }
    proc->name = name();
    if (accept(Tok::LParen)) {
      if (!is(Tok::RParen)) {
        do {
          Param param;
          if (acceptKw(Kw::ByVal)) param.byVal = true;
          else acceptKw(Kw::ByRef);
          param.name = name();
          // "a()" marks an array parameter; nothing may stand between the parentheses.
          if (accept(Tok::LParen)) {
            expect(Tok::RParen, kExpectedRParen);
            param.isArray = true;
          }
          for (const auto& other : proc->params)
            if (EqualsAsciiNoCase(other.name, param.name)) fail(kNameRedefined);
          // A parameter is added only after its name has been compared, ignoring case, with those
          // before it, so Sub F(a, A) fails with kNameRedefined.
          proc->params.push_back(std::move(param));
        } while (accept(Tok::Comma));
      }
      expect(Tok::RParen, kExpectedRParen);
    }
    // Property Let and Set need at least one parameter.
    if ((proc->kind == ProcKind::PropertyLet || proc->kind == ProcKind::PropertySet) && proc->params.empty())
      fail(kPropertyNeedsArg);
    // The body may start on the line of the declaration: Sub F() x = 1 End Sub.
    if (previous().kind != Tok::RParen) endOfStatement();
    // proc_ and the loop depths are saved and reset to zero, so Exit Do or Exit For in the body
    // cannot refer to a loop outside the procedure; they are restored once End is read.
    ProcDecl* saved = proc_;
    proc_ = proc.get();
    int savedDo = doDepth_, savedFor = forDepth_;
    doDepth_ = forDepth_ = 0;
    // The body stops at the first End it meets at its own level. A stray End If there stops it
    // too, and then expectKw fails with endError.
    block(proc->body, [&] { return isKw(Kw::End); });
    expectKw(Kw::End, kExpectedEnd);
    expectKw(endKw, endError);
    proc_ = saved;
    doDepth_ = savedDo;
    forDepth_ = savedFor;
    return proc;
  }

  // Reads members until End; reaching the end of the source first fails with kExpectedEnd.
  std::unique_ptr<ClassDecl> classDecl() {
    auto cls = std::make_unique<ClassDecl>();
    cls->line = cur().line;
    cls->col = cur().col;
    next();  // Class
    cls->name = name();
    endOfStatement();
    skipNewlines();
    while (!isKw(Kw::End)) {
      if (is(Tok::End)) fail(kExpectedEnd);
      bool isPublic = true;
      bool isDefault = false;
      bool isDim = false;
      // A member without Public, Private or Dim may only be a procedure; a bare field name fails
      // with kExpectedStatement.
      bool hadModifier = true;
      if (isKw(Kw::Public) || isKw(Kw::Private)) {
        isPublic = isKw(Kw::Public);
        next();
        if (isKw(Kw::Default)) {
          if (!isPublic) fail(kSyntaxError);
          isDefault = true;
          next();
        }
      } else if (isKw(Kw::Dim)) {
        isDim = true;
        next();
      } else {
        hadModifier = false;
      }
      if (!isDim && (isKw(Kw::Sub) || isKw(Kw::Function) || isKw(Kw::Property))) {
        auto proc = procedure(isPublic, isDefault, cls.get());
        // At most one Default member per class, checked against the procedures parsed so far.
        if (isDefault) {
          for (const auto& other : cls->procs)
            if (other->isDefault) fail(kMultipleDefault);
        }
        cls->procs.push_back(std::move(proc));
      } else {
        // Default applies only to procedures; a field needs Public, Private or Dim before it.
        if (isDefault || !hadModifier) fail(kExpectedStatement);
        do {
          FieldDecl f;
          f.isPublic = isPublic;
          f.name = name();
          if (accept(Tok::LParen)) {
            f.isArray = true;
            if (!is(Tok::RParen)) {
              // Field array bounds must be integer literals, as in Dim.
              do f.bounds.push_back(integerConstant());
              while (accept(Tok::Comma));
            }
            expect(Tok::RParen, kExpectedRParen);
          }
          cls->fields.push_back(std::move(f));
        } while (accept(Tok::Comma));
      }
      endOfStatement();
      skipNewlines();
    }
    next();  // End
    expectKw(Kw::Class, kExpectedClass);
    return cls;
  }

  // --- statements -------------------------------------------------------------
  template <class Stop>
  void block(Block& out, Stop stop) {
    // When the source ends before stop() holds, the loop returns quietly, and the caller's
    // expectKw reports the missing terminator with its own error number.
    skipNewlines();
    while (!stop()) {
      if (is(Tok::End)) return;  // the caller reports the missing terminator
      statement(out);
      endOfStatement();
      skipNewlines();
    }
  }

  // Nesting of blocks and expressions is bounded so that hostile input cannot
  // exhaust the stack of the parser (or of the interpreter walking the tree).
  struct Nest {
    // Counts recursion depth through statements and expressions. Going past kMaxNesting fails with
    // error 1001 at the current token, and the destructor lowers the count again as the stack
    // unwinds.
    explicit Nest(Parser& p) : p(p) {
      if (++p.nesting_ > kMaxNesting) p.fail(1001);
    }
    ~Nest() { --p.nesting_; }
    Parser& p;
  };
  static constexpr int kMaxNesting = 400;

  // At "Property": a declaration when Get, Let or Set follows, otherwise a name.
  bool propertyDeclaration() {
    // Peeks one token ahead without consuming Property.
    const Token& t = peek();
    return t.kind == Tok::Name && (t.kw == Kw::Get || t.kw == Kw::Let || t.kw == Kw::Set);
  }

  void statement(Block& out) {
    Nest nest(*this);
    // Statements nested in blocks also call forget, which drops the header tokens of the enclosing
    // statement that were already consumed.
    forget();
    const Token& t = cur();
    if (t.kind == Tok::Name) {
      switch (t.kw) {
        case Kw::Dim:
          next();
          out.push_back(dimList(StmtKind::Dim));
          return;
        case Kw::ReDim: out.push_back(redim()); return;
        case Kw::Erase: out.push_back(erase()); return;
        case Kw::Const: out.push_back(constStmt()); return;
        case Kw::If: out.push_back(ifStmt()); return;
        case Kw::Select: out.push_back(selectStmt()); return;
        case Kw::For: out.push_back(forStmt()); return;
        case Kw::Do: out.push_back(doStmt()); return;
        case Kw::While: out.push_back(whileStmt()); return;
        case Kw::With: out.push_back(withStmt()); return;
        case Kw::Exit: out.push_back(exitStmt()); return;
        case Kw::On: out.push_back(onErrorStmt()); return;
        case Kw::Set: out.push_back(assignment(true)); return;
        case Kw::Let:
          next();
          out.push_back(assignment(false));
          return;
        case Kw::Call: out.push_back(callStmt()); return;
        case Kw::Stop:
          out.push_back(node<Stmt>(StmtKind::Nop));
          next();
          return;
        case Kw::Loop: fail(kLoopWithoutDo);
        case Kw::Next: fail(kUnexpectedNext);
        // A Sub or Function inside a procedure body, or inside a single-line If, is an error.
        case Kw::Sub:
        case Kw::Function:
          // A procedure declared inside a block of module code (If ... End If) is a
          // procedure of the module like any other.
          if (!proc_ && singleLine_ == 0) {
            unit_->procs.push_back(procedure(true, false, nullptr));
            return;
          }
          fail(proc_ ? kSyntaxError : kExpectedStatement);
        case Kw::Property:
          if (propertyDeclaration()) fail(proc_ ? kSyntaxError : kExpectedStatement);
          out.push_back(assignOrCall());
          return;
        case Kw::Class:
        case Kw::Public:
        case Kw::Private:
        case Kw::Option: fail(proc_ ? kSyntaxError : kExpectedStatement);
        case Kw::Me: out.push_back(assignOrCall()); return;
        default:
          // Hard keywords cannot start a statement; plain names and soft keywords go on to
          // assignOrCall.
          if (t.kw != Kw::None && !isSoftKeyword(t.kw)) fail(kExpectedStatement);
          out.push_back(assignOrCall());
          return;
      }
    }
    // A leading dot, as in .Value = 1 inside With, starts a member chain.
    if (t.kind == Tok::Dot) {
      out.push_back(assignOrCall());
      return;
    }
    fail(kExpectedStatement);
  }

  // The statement's position comes from previous(), the Dim, Public or Private token before the
  // first name. "a()" declares a dynamic array with no bounds.
  StmtPtr dimList(StmtKind kind) {
    auto s = std::make_unique<Stmt>(kind, previous().line, previous().col);
    do {
      DimItem item;
      item.line = cur().line;
      item.col = cur().col;
      item.name = name();
      if (accept(Tok::LParen)) {
        item.isArray = true;
        if (!is(Tok::RParen)) {
          do item.bounds.push_back(integerConstant());
          while (accept(Tok::Comma));
        }
        expect(Tok::RParen, kExpectedRParen);
      }
      s->items.push_back(std::move(item));
    } while (accept(Tok::Comma));
    return s;
  }

  ExprPtr integerConstant() {
    auto e = std::make_unique<Expr>(ExprKind::Literal, cur().line, cur().col);
    if (!is(Tok::Integer)) fail(kExpectedIntegerConstant);
    e->value = Variant(static_cast<int32_t>(cur().integer));
    next();
    return e;
  }

  StmtPtr redim() {
    auto s = node<Stmt>(StmtKind::ReDim);
    next();
    // ReDim bounds are full expressions, unlike the literal bounds of Dim; the parentheses are
    // required.
    if (acceptKw(Kw::Preserve)) s->preserve = true;
    do {
      DimItem item;
      item.line = cur().line;
      item.col = cur().col;
      item.name = name();
      item.isArray = true;
      expect(Tok::LParen, kExpectedLParen);
      do item.bounds.push_back(expr());
      while (accept(Tok::Comma));
      expect(Tok::RParen, kExpectedRParen);
      s->items.push_back(std::move(item));
    } while (accept(Tok::Comma));
    return s;
  }

  StmtPtr erase() {
    auto s = node<Stmt>(StmtKind::Erase);
    next();
    do {
      DimItem item;
      item.line = cur().line;
      item.col = cur().col;
      item.name = name();
      s->items.push_back(std::move(item));
    } while (accept(Tok::Comma));
    return s;
  }

  StmtPtr constStmt() {
    auto s = node<Stmt>(StmtKind::Const);
    next();  // Const
    do {
      DimItem item;
      item.line = cur().line;
      item.col = cur().col;
      item.name = name();
      expect(Tok::Eq, kExpectedEquals);
      item.value = constValue();
      s->items.push_back(std::move(item));
    } while (accept(Tok::Comma));
    return s;
  }

  // A literal, optionally signed or in parentheses: Const takes nothing else.
  ExprPtr constValue() {
    // e only supplies the position for a kExpectedLiteral error. Const A = -5 negates the literal
    // 5, and Const B = (-5) goes through the recursion. Const C = -(5) fails, because primary
    // returns a Paren node, not a Literal.
    auto e = std::make_unique<Expr>(ExprKind::Literal, cur().line, cur().col);
    if (accept(Tok::LParen)) {
      e = constValue();
      expect(Tok::RParen, kExpectedRParen);
      return e;
    }
    bool negate = false;
    if (accept(Tok::Minus)) negate = true;
    else accept(Tok::Plus);
    ExprPtr lit = primary();
    if (lit->kind != ExprKind::Literal) throw SyntaxError(kExpectedLiteral, e->line, e->col);
    if (negate) lit->value = OpNeg(lit->value);
    return lit;
  }

  // A Newline right after Then, including one that came from ':', picks the block form; anything
  // else picks the single-line form.
  StmtPtr ifStmt() {
    auto s = node<Stmt>(StmtKind::If);
    next();  // If
    s->conds.push_back(expr());
    expectKw(Kw::Then, kExpectedThen);
    if (is(Tok::Newline)) {
      // Block form (also "If c Then :").
      s->blocks.emplace_back();
      block(s->blocks.back(), [&] { return isKw(Kw::ElseIf) || isKw(Kw::Else) || isKw(Kw::End); });
      while (isKw(Kw::ElseIf)) {
        next();
        s->conds.push_back(expr());
        expectKw(Kw::Then, kExpectedThen);
        s->blocks.emplace_back();
        block(s->blocks.back(), [&] { return isKw(Kw::ElseIf) || isKw(Kw::Else) || isKw(Kw::End); });
      }
      if (acceptKw(Kw::Else)) {
        s->blocks.emplace_back();
        block(s->blocks.back(), [&] { return isKw(Kw::End); });
      }
      expectKw(Kw::End, kExpectedEnd);
      expectKw(Kw::If, kExpectedIf);
      return s;
    }
    // Single-line form: statements separated by ':' up to the end of the line.
    ++singleLine_;
    // singleLine_ stays raised while both branches are read, which makes Else end a statement and
    // keeps Sub or Function declarations out.
    s->blocks.emplace_back();
    singleLineStatements(s->blocks.back());
    if (acceptKw(Kw::Else)) {
      s->blocks.emplace_back();
      singleLineStatements(s->blocks.back());
    }
    --singleLine_;
    // An optional End If may close a single-line If on the same line.
    if (isKw(Kw::End) && peek().kind == Tok::Name && peek().kw == Kw::If) {
      next();
      next();
    }
    return s;
  }

  // Statements are separated by colon Newlines only; a real line end, Else or a block end stops
  // the list. Example: "If a Then b : c Else d" gives [b, c] and [d].
  void singleLineStatements(Block& out) {
    while (true) {
      if (is(Tok::Newline) && cur().colon) {
        next();
        continue;
      }
      if (atEndOfStatement()) return;
      statement(out);
      if (!atEndOfStatement()) fail(kExpectedEndOfStatement);
      if (!(is(Tok::Newline) && cur().colon)) return;
    }
  }

  // Each Case adds one values vector to cases and one block to blocks at the same index; Case Else
  // adds an empty vector.
  StmtPtr selectStmt() {
    auto s = node<Stmt>(StmtKind::Select);
    next();
    expectKw(Kw::Case, kExpectedCase);
    s->target = expr();
    endOfStatement();
    skipNewlines();
    while (isKw(Kw::Case)) {
      next();
      std::vector<ExprPtr> values;
      bool isElse = acceptKw(Kw::Else);
      if (!isElse) {
        do values.push_back(expr());
        while (accept(Tok::Comma));
      }
      s->cases.push_back(std::move(values));
      s->blocks.emplace_back();
      block(s->blocks.back(), [&] { return isKw(Kw::Case) || isKw(Kw::End); });
      // Case Else must be the last case before End Select.
      if (isElse && !isKw(Kw::End)) fail(kExpectedEnd);
    }
    expectKw(Kw::End, kExpectedEnd);
    expectKw(Kw::Select, kExpectedSelect);
    return s;
  }

  // forDepth_ is raised only for the body, so Exit For is valid inside it. The Step expression is
  // optional.
  StmtPtr forStmt() {
    auto s = node<Stmt>(StmtKind::For);
    next();
    if (acceptKw(Kw::Each)) {
      s->kind = StmtKind::ForEach;
      s->target = nameExpr();
      expectKw(Kw::In, kExpectedIn);
      s->value = expr();
    } else {
      if (!isNameTok(cur())) fail(kInvalidForVariable);
      s->target = nameExpr();
      expect(Tok::Eq, kExpectedEquals);
      s->value = expr();
      expectKw(Kw::To, kExpectedTo);
      s->limit = expr();
      if (acceptKw(Kw::Step)) s->step = expr();
    }
    endOfStatement();
    ++forDepth_;
    s->blocks.emplace_back();
    block(s->blocks.back(), [&] { return isKw(Kw::Next); });
    --forDepth_;
    expectKw(Kw::Next, kExpectedNext);
    // An optional name after Next is consumed.
    if (isNameTok(cur())) next();  // Next i
    return s;
  }

  ExprPtr nameExpr() {
    auto e = node<Expr>(ExprKind::Name);
    e->name = name();
    return e;
  }

  // The condition may stand after Do or after Loop. Do While a ... Loop Until b fails, because
  // doKind is no longer Forever once Loop is reached.
  StmtPtr doStmt() {
    auto s = node<Stmt>(StmtKind::Do);
    next();
    if (acceptKw(Kw::While)) {
      s->doKind = DoKind::WhileBefore;
      s->value = expr();
    } else if (acceptKw(Kw::Until)) {
      s->doKind = DoKind::UntilBefore;
      s->value = expr();
    } else if (!atEndOfStatement()) {
      fail(kExpectedWhileUntilEnd);
    }
    endOfStatement();
    ++doDepth_;
    s->blocks.emplace_back();
    block(s->blocks.back(), [&] { return isKw(Kw::Loop); });
    --doDepth_;
    expectKw(Kw::Loop, kExpectedLoop);
    if (isKw(Kw::While) || isKw(Kw::Until)) {
      if (s->doKind != DoKind::Forever) fail(kExpectedEndOfStatement);
      s->doKind = isKw(Kw::While) ? DoKind::WhileAfter : DoKind::UntilAfter;
      next();
      s->value = expr();
    }
    return s;
  }

  // While ... Wend produces the same Do node as Do While. doDepth_ is not raised, so Exit Do
  // inside it is valid only within an enclosing Do.
  StmtPtr whileStmt() {
    auto s = node<Stmt>(StmtKind::Do);
    next();
    s->doKind = DoKind::WhileBefore;
    s->value = expr();
    endOfStatement();
    s->blocks.emplace_back();
    ++whileDepth_;
    block(s->blocks.back(), [&] { return isKw(Kw::Wend); });
    --whileDepth_;
    expectKw(Kw::Wend, kExpectedWend);
    s->exitKind = ExitKind::Property;  // marks a While loop: Exit Do does not leave it
    return s;
  }

  StmtPtr withStmt() {
    auto s = node<Stmt>(StmtKind::With);
    next();
    s->target = expr();
    endOfStatement();
    s->blocks.emplace_back();
    block(s->blocks.back(), [&] { return isKw(Kw::End); });
    expectKw(Kw::End, kExpectedEnd);
    expectKw(Kw::With, kExpectedWith);
    return s;
  }

  StmtPtr exitStmt() {
    auto s = node<Stmt>(StmtKind::Exit);
    next();
    const Token& t = cur();
    auto kindOk = [&](ProcKind a, ProcKind b, ProcKind c) {
      return proc_ && (proc_->kind == a || proc_->kind == b || proc_->kind == c);
    };
    // Exit Do and Exit For need an enclosing loop in the current procedure. Exit Property accepts
    // any of Get, Let or Set, and Exit Function or Exit Sub need a procedure of that kind.
    if (t.kw == Kw::Do) {
      if (doDepth_ == 0) fail(kInvalidExit);
      s->exitKind = ExitKind::Do;
    } else if (t.kw == Kw::For) {
      if (forDepth_ == 0) fail(kInvalidExit);
      s->exitKind = ExitKind::For;
    } else if (t.kw == Kw::Function) {
      if (!kindOk(ProcKind::Function, ProcKind::Function, ProcKind::Function)) fail(kInvalidExit);
      s->exitKind = ExitKind::Function;
    } else if (t.kw == Kw::Sub) {
      if (!kindOk(ProcKind::Sub, ProcKind::Sub, ProcKind::Sub)) fail(kInvalidExit);
      s->exitKind = ExitKind::Sub;
    } else if (t.kw == Kw::Property) {
      if (!kindOk(ProcKind::PropertyGet, ProcKind::PropertyLet, ProcKind::PropertySet)) fail(kInvalidExit);
      s->exitKind = ExitKind::Property;
    } else {
      fail(kSyntaxError);
    }
    next();
    return s;
  }

  // Only On Error Resume Next and On Error GoTo 0 are accepted; any other form fails with
  // kSyntaxError.
  StmtPtr onErrorStmt() {
    auto s = node<Stmt>(StmtKind::OnErrorResumeNext);
    next();
    expectKw(Kw::Error, kSyntaxError);
    if (acceptKw(Kw::Resume)) {
      expectKw(Kw::Next, kSyntaxError);
      return s;
    }
    expectKw(Kw::GoTo, kSyntaxError);
    // Any integer other than 0, or a label, after GoTo fails.
    if (!is(Tok::Integer) || cur().integer != 0) fail(kSyntaxError);
    next();
    s->kind = StmtKind::OnErrorGoto0;
    return s;
  }

  // Set is consumed here, while Let has already been consumed by statement(). The target is a full
  // chain, so a(1).b = x parses.
  StmtPtr assignment(bool isSet) {
    auto s = node<Stmt>(isSet ? StmtKind::Set : StmtKind::Assign);
    if (isSet) next();
    s->target = chain();
    expect(Tok::Eq, kExpectedEquals);
    s->value = expr();
    return s;
  }

  StmtPtr callStmt() {
    auto s = node<Stmt>(StmtKind::Call);
    next();
    s->target = chain();
    // Call f without parentheses is wrapped in a Call node with no arguments, so Call f and Call
    // f(1) both yield Call targets.
    if (s->target->kind != ExprKind::Call) {
      auto call = std::make_unique<Expr>(ExprKind::Call, s->target->line, s->target->col);
      call->a = std::move(s->target);
      s->target = std::move(call);
    }
    return s;
  }

  // Parses a chain first. A following '=' makes the statement an assignment; otherwise it is a
  // call, and the code below decides how the arguments are read.
  StmtPtr assignOrCall() {
    auto s = node<Stmt>(StmtKind::Assign);
    ExprPtr target = chain();
    if (accept(Tok::Eq)) {
      s->target = std::move(target);
      s->value = expr();
      return s;
    }
    s->kind = StmtKind::Call;
    // "f (a)(0)" passes (a)(0): two or more groups at the end are one argument.
    bool oneArgument = atEndOfStatement() && target->kind == ExprKind::Call && lastParenGroups_ >= 2 &&
                       lastParenTok_ != kNone && lastChainTarget_ == target.get();
    // Example: for "f (a)(0)" the chain has 2 trailing groups, so oneArgument holds and the code
    // skips down to the rewind below. For "f (x)" there is 1 group, so it is handled here as a
    // single parenthesized argument.
    if (atEndOfStatement() && !oneArgument) {
      if (target->kind == ExprKind::Call && target->argsInParens) {
        // "f (a, b)" as a statement throws kCannotUseParens.
        if (target->args.size() > 1) throw SyntaxError(kCannotUseParens, s->line, s->col);
        // "name (x)" passes x by value: the parentheses belong to the argument.
        if (target->args.size() == 1 && target->args[0]->kind != ExprKind::Missing) {
          auto paren = std::make_unique<Expr>(ExprKind::Paren, target->args[0]->line, target->args[0]->col);
          paren->a = std::move(target->args[0]);
          target->args[0] = std::move(paren);
        }
        target->argsInParens = false;
        s->target = std::move(target);
      } else {
        // A bare name or member such as obj.Refresh becomes a Call with no arguments.
        auto call = std::make_unique<Expr>(ExprKind::Call, target->line, target->col);
        call->a = std::move(target);
        s->target = std::move(call);
      }
      return s;
    }
    // Arguments without parentheses. When the chain ended with "(...)" groups, they
    // were the start of the first argument (f (a)(0), b): parse again from the first.
    auto call = std::make_unique<Expr>(ExprKind::Call, target->line, target->col);
    // Example: "f (x) + 1" ends its chain at f(x) but the statement goes on. p_ moves back to the
    // '(' so that "(x) + 1" is read as the first argument. This works because forget() has not run
    // since the statement started.
    if (target->kind == ExprKind::Call && target->argsInParens && lastParenTok_ != kNone &&
        lastChainTarget_ == target.get()) {
      p_ = lastParenTok_;
      ExprPtr callee = std::move(target);
      // Each group wrapped the callee in one more Call; peeling lastParenGroups_ wrappers gives it
      // back, so Call(Call(f, a), 0) becomes f.
      for (int i = 0; i < lastParenGroups_; ++i) callee = std::move(callee->a);
      call->a = std::move(callee);
    } else {
      call->a = std::move(target);
    }
    // Without parentheses the list ends at the end of the statement.
    argumentList(call->args, false);
    s->target = std::move(call);
    return s;
  }

  // --- expressions --------------------------------------------------------------
  static constexpr size_t kNone = std::numeric_limits<size_t>::max();

  // name / Me / .name / (expression) followed by any number of .member and (arguments).
  ExprPtr chain() {
    // A leading dot leaves e null, which marks a member of the With object; postfix must then see
    // that dot.
    ExprPtr e;
    if (is(Tok::LParen)) {
      e = parenthesized();
    } else if (is(Tok::Dot)) {
      e = nullptr;
    } else if (isKw(Kw::Me)) {
      e = node<Expr>(ExprKind::Me);
      next();
    } else {
      e = nameExpr();
    }
    return postfix(std::move(e));
  }

  // Records where the run of "(...)" groups that ends the chain starts (lastParenTok_)
  // and how many groups it has, for assignOrCall.
  ExprPtr postfix(ExprPtr e) {
    // firstParen and groups describe only the trailing run of "(...)" groups; each member access
    // resets them, so "a.b (x)" records only the group after b.
    size_t firstParen = kNone;
    int groups = 0;
    while (true) {
      // "f .x" inside With passes .x to f: a dot after a blank starts a new operand.
      if (is(Tok::Dot) && !(e && cur().spaceBefore)) {
        // A dot after a blank ends the chain only when e already exists; a leading dot is read as
        // a member even after a blank.
        auto m = node<Expr>(ExprKind::Member);
        next();
        if (cur().kind != Tok::Name) fail(kExpectedIdentifier);
        m->name = cur().text;
        next();
        m->a = std::move(e);
        e = std::move(m);
        firstParen = kNone;
        groups = 0;
        continue;
      }
      // Parentheses attach even after a blank; assignOrCall rewinds when they turn out to start an
      // argument.
      if (is(Tok::LParen) && e) {
        size_t parenAt = p_;
        auto c = std::make_unique<Expr>(ExprKind::Call, e->line, e->col);
        next();
        c->argsInParens = true;
        if (!is(Tok::RParen)) argumentList(c->args, true);
        expect(Tok::RParen, kExpectedRParen);
        c->a = std::move(e);
        e = std::move(c);
        if (firstParen == kNone) firstParen = parenAt;
        ++groups;
        continue;
      }
      break;
    }
    if (!e) fail(kExpectedIdentifier);
    lastParenTok_ = firstParen;
    lastParenGroups_ = groups;
    lastChainTarget_ = e.get();
    return e;
  }

  // An empty position becomes a Missing node: f(, 2) gives [Missing, 2] and "f 1," gives [1,
  // Missing]. A single empty position, as in f(), leaves no arguments, while f(,) keeps two.
  void argumentList(std::vector<ExprPtr>& args, bool inParens) {
    while (true) {
      if (is(Tok::Comma) || (inParens && is(Tok::RParen)) || (!inParens && atEndOfStatement())) {
        args.push_back(node<Expr>(ExprKind::Missing));
      } else {
        args.push_back(expr());
      }
      if (!accept(Tok::Comma)) break;
    }
    // A trailing empty argument list "f()" has no arguments at all.
    if (args.size() == 1 && args[0]->kind == ExprKind::Missing) args.clear();
  }

  ExprPtr expr() { return binaryLevel(0); }

  // Binary operators from the loosest to the tightest; Not sits between And and
  // the comparisons. Unary minus binds tighter than ^ (unary()).
  static int levelOf(const Token& t, Op& op) {
    // Levels run from 0 (Imp) to 12 (* and /). Level 5 is Not, handled in binaryLevel, and level
    // 13 is unary(). Comparisons and Is share level 6, so "Not a = b" is Not (a = b).
    if (t.kind == Tok::Name) {
      switch (t.kw) {
        case Kw::Imp: op = Op::Imp; return 0;
        case Kw::Eqv: op = Op::Eqv; return 1;
        case Kw::Xor: op = Op::Xor; return 2;
        case Kw::Or: op = Op::Or; return 3;
        case Kw::And: op = Op::And; return 4;
        case Kw::Is: op = Op::Is; return 6;
        case Kw::Mod: op = Op::Mod; return 10;
        default: return -1;
      }
    }
    switch (t.kind) {
      case Tok::Eq: op = Op::Eq; return 6;
      case Tok::Ne: op = Op::Ne; return 6;
      case Tok::Lt: op = Op::Lt; return 6;
      case Tok::Gt: op = Op::Gt; return 6;
      case Tok::Le: op = Op::Le; return 6;
      case Tok::Ge: op = Op::Ge; return 6;
      case Tok::Amp: op = Op::Concat; return 7;
      case Tok::Plus: op = Op::Add; return 8;
      case Tok::Minus: op = Op::Sub; return 8;
      case Tok::Backslash: op = Op::IntDiv; return 11;
      case Tok::Star: op = Op::Mul; return 12;
      case Tok::Slash: op = Op::Div; return 12;
      default: return -1;
    }
  }

  // Each level loops so that operators of equal level group from the left: a - b - c is (a - b) -
  // c, and a = b = c is (a = b) = c.
  ExprPtr binaryLevel(int level) {
    if (level == 5) {  // Not
      if (isKw(Kw::Not)) {
        Nest nest(*this);
        auto u = node<Expr>(ExprKind::Unary);
        u->op = Op::Not;
        next();
        // Not reads its operand at level 5 again, so Not Not a nests, and in "a And Not b" And's
        // right side reaches Not because it parses level 5.
        u->a = binaryLevel(5);
        return u;
      }
      return binaryLevel(6);
    }
    if (level == 9) {  // note: level 9 is unused; Mod is 10
      return binaryLevel(10);
    }
    if (level == 13) return unary();
    ExprPtr left = binaryLevel(level + 1);
    while (true) {
      Op op{};
      int l = levelOf(cur(), op);
      if (l != level) return left;
      auto b = node<Expr>(ExprKind::Binary);
      b->op = op;
      next();
      b->a = std::move(left);
      b->b = binaryLevel(level + 1);
      left = std::move(b);
    }
  }

  // ^ takes signed operands: -3 ^ 2 is (-3) ^ 2, 2 ^ -1 is 2 ^ (-1).
  ExprPtr unary() {
    // ^ groups from the left here, so 2 ^ 3 ^ 2 parses as (2 ^ 3) ^ 2.
    ExprPtr left = signedPrimary();
    while (is(Tok::Caret)) {
      auto b = node<Expr>(ExprKind::Binary);
      b->op = Op::Pow;
      next();
      b->a = std::move(left);
      b->b = signedPrimary();
      left = std::move(b);
    }
    return left;
  }

  // Each '-' adds a Neg node, so --a is Neg(Neg(a)); a leading '+' is dropped.
  ExprPtr signedPrimary() {
    Nest nest(*this);
    if (is(Tok::Minus)) {
      auto u = node<Expr>(ExprKind::Unary);
      u->op = Op::Neg;
      next();
      u->a = signedPrimary();
      return u;
    }
    if (accept(Tok::Plus)) return signedPrimary();
    return primary();
  }

  ExprPtr parenthesized() {
    auto e = node<Expr>(ExprKind::Paren);
    next();
    e->a = expr();
    expect(Tok::RParen, kExpectedRParen);
    return e;
  }

  ExprPtr literal(Variant v) {
    auto e = node<Expr>(ExprKind::Literal);
    e->value = std::move(v);
    next();
    return e;
  }

  ExprPtr primary() {
    Nest nest(*this);
    const Token& t = cur();
    switch (t.kind) {
      case Tok::Integer: {
        // The type follows the value alone: 100 is a 16-bit Integer, 40000 is a Long, and
        // 3000000000 is a Double.
        int64_t v = t.integer;
        // &H10& is an Integer like &H10: only the value decides.
        if (v >= -32768 && v <= 32767) return literal(Variant(static_cast<int16_t>(v)));
        if (v >= -2147483648LL && v <= 2147483647LL) return literal(Variant(static_cast<int32_t>(v)));
        return literal(Variant(static_cast<double>(v)));
      }
      case Tok::Float: return literal(Variant(t.number));
      case Tok::String: return literal(Variant(t.text));
      case Tok::Date: {
        double d;
        try {
          // The date text is converted through Variant's string-to-date conversion; a failure
          // becomes kSyntaxError at the token.
          d = Variant(t.text).ToDate();
        } catch (const AutomationError&) {
          fail(kSyntaxError);
        }
        return literal(Variant::Date(d));
      }
      case Tok::LParen: {
        ExprPtr e = parenthesized();
        // (New C).p, ((a))(0), (f)(x): a member, index or call of the value.
        if ((is(Tok::Dot) && !cur().spaceBefore) || is(Tok::LParen)) return postfix(std::move(e));
        return e;
      }
      // A leading dot in an expression is a member of the With object.
      case Tok::Dot: return chain();
      case Tok::Name:
        switch (t.kw) {
          case Kw::True: return literal(Variant(true));
          case Kw::False: return literal(Variant(false));
          case Kw::Empty: return literal(Variant());
          case Kw::Null: return literal(Variant::Null());
          case Kw::Nothing: return literal(Variant::Nothing());
          case Kw::Me: return chain();
          case Kw::New: {
            auto e = node<Expr>(ExprKind::New);
            next();
            e->name = name();
            return e;
          }
          default:
            // Hard keywords cannot start an expression; names and soft keywords go on to chain.
            if (t.kw != Kw::None && !isSoftKeyword(t.kw)) fail(kExpectedExpression);
            return chain();
        }
      default: fail(kExpectedExpression);
    }
  }

  Lexer& lexer_;
  bool lexerFailed_ = false;
  std::deque<Token> window_;
  size_t base_ = 0;  // index of window_.front() in the source's tokens
  size_t mostHeld_ = 0;
  // Position of cur() counted from the source start; cur() is window_[p_ - base_].
  size_t p_ = 0;
  Unit* unit_ = nullptr;
  ProcDecl* proc_ = nullptr;
  // Enclosing Do and For loops in the current procedure, checked by exitStmt; procedure() resets
  // them for each body.
  int doDepth_ = 0;
  int forDepth_ = 0;
  int whileDepth_ = 0;
  // Above zero while inside the branches of a single-line If.
  int singleLine_ = 0;
  int nesting_ = 0;
  // lastParenTok_ is the token position of the first '(' in the trailing groups of the most recent
  // chain, or kNone.
  size_t lastParenTok_ = kNone;
  int lastParenGroups_ = 0;
  const Expr* lastChainTarget_ = nullptr;
};

}  // namespace

// stats is optional. On any exception the rest of the source is lexed, so a lexer error anywhere
// in it replaces a syntax error found earlier.
Unit parseProgram(std::string_view source, ParseStats* stats) {
  Lexer lexer(source);
  Parser parser(lexer);
  try {
    Unit unit = parser.program();
    if (stats) stats->mostTokensHeld = parser.mostTokensHeld();
    return unit;
  } catch (...) {
    parser.lexRestAfterError();
    throw;
  }
}

// The same as parseProgram, but for a single expression with nothing but Newlines around it.
ExprPtr parseExpression(std::string_view source) {
  Lexer lexer(source);
  Parser parser(lexer);
  try {
    return parser.expressionOnly();
  } catch (...) {
    parser.lexRestAfterError();
    throw;
  }
}

}  // namespace qd::vbs
