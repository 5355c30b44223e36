// tessel next to PEGTL, Boost.Spirit X3 and a hand-written loop on the same inputs: a run of
// digits, an arithmetic expression grammar and JSON documents of mixed records. Every run starts
// from UTF-8 text, as users hold it: tessel's rows include decoding it (the rows marked
// code points do not, to show the engine alone). Throughput counts input bytes.
#include <benchmark/benchmark.h>

#include <boost/spirit/home/x3.hpp>
#include <cstdint>
#include <random>
#include <string>
#include <tao/pegtl.hpp>

#include "tessel/tessel.hpp"

namespace {

// Generates digits, arithmetic and JSON from fixed content or seeds, then times several parsers on
// each. The JSON grammars share one structure, written as combinator values, as types and as
// expression templates, and each fills a Tally of the values it read. Before timing, checkJson
// compares a parser's tally with the PEGTL one, so a grammar that reads the document differently
// is skipped instead of timed. The input strings are made outside the timed loops, and report
// turns their length into a byte rate.
constexpr std::size_t kSize = 1 << 20;

std::string digits() { return std::string(kSize, '7'); }

// At the top of the loop an operand is always due: either a parenthesis opens and the loop starts
// over, or a number is written, perhaps a closing parenthesis, and then an operator.
std::string arithmetic() {
  std::mt19937 g(42);
  std::string s;
  const char ops[] = "+-*/";
  int depth = 0;
  while (s.size() < kSize) {
    // The cap of 8 open parentheses bounds how deep the recursive grammars must nest.
    if (depth < 8 && g() % 5 == 0) {
      s += '(';
      ++depth;
      continue;
    }
    s += std::to_string(1 + g() % 999);
    if (depth > 0 && g() % 4 == 0) {
      s += ')';
      --depth;
    }
    s += ops[g() % 4];
  }
  // The text now ends in an operator or an opening parenthesis, so one last operand is due before
  // the open parentheses are closed: "(12+" becomes "(12+1)".
  s += '1';
  while (depth-- > 0) s += ')';
  return s;
}

// ---- JSON input -------------------------------------------------------------------------
//
// An array of records of three shapes (users, events, orders), one member a line, indented, with
// nested objects and arrays, escapes (\" \\ \n \t \/ \uXXXX), non-ASCII text, integers, fractions
// and exponents, and the three literals. The same seed gives the same text.

struct JsonWriter {
  // Every choice draws from this one engine, so adding or removing a draw changes all the text
  // after it. json() initialises the members by position, so their order matters.
  std::mt19937 g;
  std::string out;
  // Nesting level, two spaces each. Whoever opens a multi-line bracket raises it before the
  // members and lowers it before the closing line.
  int indent = 0;

  // Gives a value in [0, n); n must not be zero.
  std::uint32_t pick(std::uint32_t n) { return g() % n; }
  void line() {
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * 2, ' ');
  }
  void text() {
    // The entries are already in JSON form and are appended as they are, so a new one must escape
    // its own quotes and backslashes. The literal before "42" is split because a hex escape would
    // otherwise swallow the digits that follow it.
    static const char* const words[] = {"alpha",
                                        "Zo\xC3\xAB",
                                        "M\xC3\xBCnchen",
                                        "caf\xC3\xA9",
                                        "\xE2\x82\xAC"
                                        "42",
                                        "\xE6\x9D\xB1\xE4\xBA\xAC",
                                        "line\\nbreak",
                                        "tab\\there",
                                        "say \\\"hi\\\"",
                                        "C:\\\\tmp",
                                        "a\\/b",
                                        "\\u00e9t\\u00E9",
                                        "\xF0\x9F\x99\x82",
                                        "plain words here",
                                        "x"};
    out += '"';
    // One to three words, so a string is never empty.
    const std::uint32_t n = 1 + pick(3);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (i) out += ' ';
      out += words[pick(std::size(words))];
    }
    out += '"';
  }
  void number() {
    // The integer parts all come from to_string, so none has a leading zero, which JSON forbids.
    // The third form gives numbers such as 7.42e+13, with exponents from 0 to 39.
    switch (pick(4)) {
      case 0:
        out += std::to_string(pick(100000));
        break;
      case 1:
        out += '-' + std::to_string(pick(1000)) + '.' + std::to_string(pick(100));
        break;
      case 2:
        out += std::to_string(pick(10)) + '.' + std::to_string(pick(1000)) + (pick(2) ? "e+" : "E-") +
               std::to_string(pick(40));
        break;
      default:
        out += std::to_string(1600000000 + pick(100000000));
    }
  }
  void literal() {
    static const char* const lits[] = {"true", "false", "null"};
    out += lits[pick(3)];
  }
  // Writes the members in list order and calls value(k) just after each key and colon. The
  // callback must append exactly one JSON value. Keys are written without escaping.
  template <class F>
  void object(std::initializer_list<const char*> keys, F value) {
    out += '{';
    ++indent;
    bool first = true;
    for (const char* k : keys) {
      // The comma goes before every member but the first, so none trails before the closing brace.
      if (!first) out += ',';
      first = false;
      line();
      out += '"';
      out += k;
      out += "\": ";
      value(k);
    }
    --indent;
    line();
    out += '}';
  }
  // Writes an array on one line, mixing the three scalar kinds. With n = 0 it gives [], which
  // user() can ask for, so the grammars also meet empty arrays.
  void scalars(std::uint32_t n) {
    out += '[';
    for (std::uint32_t i = 0; i < n; ++i) {
      if (i) out += ", ";
      switch (pick(3)) {
        case 0:
          text();
          break;
        case 1:
          number();
          break;
        default:
          literal();
      }
    }
    out += ']';
  }
  void user() {
    // The callback picks the value by key, and the last branch takes whatever is left, here the
    // address. A key added to the list without its own branch would get an address object too.
    object({"id", "name", "email", "active", "score", "tags", "address"}, [&](std::string_view k) {
      if (k == "id")
        out += std::to_string(pick(1000000));
      else if (k == "name" || k == "email")
        text();
      else if (k == "active")
        literal();
      else if (k == "score")
        number();
      else if (k == "tags")
        scalars(pick(5));
      else
        object({"city", "zip", "geo"}, [&](std::string_view a) {
          // Written by hand because scalars() would mix strings and literals into the pair.
          if (a == "geo") {
            out += '[';
            number();
            out += ", ";
            number();
            out += ']';
          } else {
            text();
          }
        });
    });
  }
  void event() {
    object({"type", "ts", "payload", "parent"}, [&](std::string_view k) {
      if (k == "type")
        text();
      else if (k == "ts")
        number();
      else if (k == "parent")
        out += "null";
      else
        object({"x", "y", "note", "flags"}, [&](std::string_view a) {
          if (a == "note")
            text();
          else if (a == "flags")
            scalars(1 + pick(3));
          else
            number();
        });
    });
  }
  void order() {
    object({"order", "items", "total", "paid"}, [&](std::string_view k) {
      // One to four nested objects, each on its own lines, so this branch handles the indentation
      // and commas itself.
      if (k == "items") {
        out += '[';
        ++indent;
        const std::uint32_t n = 1 + pick(4);
        for (std::uint32_t i = 0; i < n; ++i) {
          if (i) out += ',';
          line();
          object({"sku", "qty", "price"}, [&](std::string_view a) { a == "sku" ? text() : number(); });
        }
        --indent;
        line();
        out += ']';
      } else if (k == "paid") {
        literal();
      } else {
        number();
      }
    });
  }
};

std::string json(std::size_t size) {
  // Starts inside the outer array: the bracket is already written and the records sit one level
  // in.
  JsonWriter w{std::mt19937(7), "[", 1};
  // The size is tested between records only, so the text runs past the target by part of a record,
  // and more with the closing lines.
  while (w.out.size() < size) {
    // Beyond one character the text holds more than the opening bracket, so a record came before
    // and needs a comma.
    if (w.out.size() > 1) w.out += ',';
    w.line();
    switch (w.pick(3)) {
      case 0:
        w.user();
        break;
      case 1:
        w.event();
        break;
      default:
        w.order();
    }
  }
  w.out += "\n]\n";
  return w.out;
}

// What every JSON parser reports: how many values of each kind it read.
struct Tally {
  std::int64_t objects = 0, arrays = 0, strings = 0, numbers = 0, literals = 0;
  // A new counter must be added here by hand, while the defaulted comparison below picks it up by
  // itself.
  Tally& operator+=(const Tally& o) {
    objects += o.objects;
    arrays += o.arrays;
    strings += o.strings;
    numbers += o.numbers;
    literals += o.literals;
    return *this;
  }
  bool operator==(const Tally&) const = default;
};

// ---- tessel grammars -------------------------------------------------------------------

using namespace tessel;

// Computes the value while parsing. Precedence comes from the nesting of factor in term in expr,
// and chainl1 groups to the left, so 8-3-2 gives (8-3)-2 = 3.
Parser<std::int64_t> tesselArith() {
  using Op = std::function<std::int64_t(std::int64_t, std::int64_t)>;
  // Folds the digits from the left: "407" goes through 4 and 40 to 407.
  auto number = fmap(
      [](std::u32string&& ds) {
        std::int64_t v = 0;
        for (char32_t c : ds) v = v * 10 + (c - U'0');
        return v;
      },
      many1(digit()));
  auto addop = parserPlus(replaceWith(Op(std::plus<std::int64_t>()), char_(U'+')),
                          replaceWith(Op(std::minus<std::int64_t>()), char_(U'-')));
  // A parenthesised operand such as (3-3) can be zero, and dividing by it would be undefined, so
  // the division then returns its left operand.
  auto mulop =
      parserPlus(replaceWith(Op(std::multiplies<std::int64_t>()), char_(U'*')),
                 replaceWith(Op([](std::int64_t a, std::int64_t b) { return b == 0 ? a : a / b; }), char_(U'/')));
  // fix hands the parser being defined to its own definition, which is how a parenthesised factor
  // refers back to expr. The closure copies number and the operators, so it does not depend on
  // this function's locals.
  return fix<std::int64_t>([=](const Parser<std::int64_t>& expr) {
    auto factor = parserPlus(number, between(char_(U'('), char_(U')'), expr));
    auto term = chainl1(factor, mulop);
    return chainl1(term, addop);
  });
}

// The JSON grammar as a user writes it, over any stream of characters: each value gives the
// tally of what it holds.
template <class S>
Tessel<S, Unit, Tally> tesselJson() {
  using P = Tessel<S, Unit, Tally>;
  auto ch = [](char32_t c) { return char_<S>(c); };
  // Each token skips the white space after it, so the next one starts on a significant character.
  // White space before the first token is skipped once, in the returned parser.
  auto ws = skipMany(oneOf<S>(U" \n\t\r"));
  auto lex = [ws](auto p) { return apLeft(p, ws); };
  auto sym = [lex, ch](char32_t c) { return lex(ch(c)); };
  auto escape = apRight(
      ch(U'\\'), parserPlus(oneOf<S>(U"\"\\/bfnrt"),
                            apRight(ch(U'u'), apRight(hexDigit<S>(),
                                                      apRight(hexDigit<S>(), apRight(hexDigit<S>(), hexDigit<S>()))))));
  // Plain characters exclude the backslash, so it can only be read through escape; otherwise the
  // quote in \\\" would end the string early. Skipping instead of collecting means the text is
  // checked but not kept.
  auto str = lex(between(ch(U'"'), ch(U'"'), skipMany(parserPlus(noneOf<S>(U"\"\\"), escape))));
  auto digits = skipMany1(digit<S>());
  // On -12.5e+3 the sign, fraction and exponent are each matched by an optional part; only the
  // first run of digits is required.
  auto num = lex(apRight(
      optional(ch(U'-')),
      apRight(digits, apRight(optional(apRight(ch(U'.'), digits)),
                              optional(apRight(oneOf<S>(U"eE"), apRight(optional(oneOf<S>(U"+-")), digits)))))));
  auto lit = lex(choice({replaceWith(unit, string<S>(U"true")), replaceWith(unit, string<S>(U"false")),
                         replaceWith(unit, string<S>(U"null"))}));
  // Makes a function that starts from the container's own count and adds the tallies of its
  // children.
  auto total = [](Tally own) {
    return [own](std::vector<Tally>&& xs) {
      Tally t = own;
      for (const Tally& x : xs) t += x;
      return t;
    };
  };
  auto value = fix<S, Unit, Identity, Tally>([=](const P& value) {
    // A member's key is a string too.
    auto member = apRight(str, apRight(sym(U':'), fmap(
                                                      [](Tally t) {
                                                        ++t.strings;
                                                        return t;
                                                      },
                                                      value)));
    // For {"a":[1]} the result is one object, one string for the key, one array and one number.
    auto object = fmap(total(Tally{.objects = 1}), between(sym(U'{'), sym(U'}'), sepBy(member, sym(U','))));
    auto array = fmap(total(Tally{.arrays = 1}), between(sym(U'['), sym(U']'), sepBy(value, sym(U','))));
    // The alternatives start with different characters, so the first one decides and their order
    // does not change the result.
    return choice({object, array, replaceWith(Tally{.strings = 1}, str), replaceWith(Tally{.numbers = 1}, num),
                   replaceWith(Tally{.literals = 1}, lit)});
  });
  // Requiring the end of input makes text after the value a failure.
  return apRight(ws, apLeft(value, eof<S>()));
}

// ---- PEGTL grammars ---------------------------------------------------------------------

namespace pg = tao::pegtl;

// Declared ahead because pFactor refers to it, and pExpr in turn is built from pTerm and pFactor.
// An incomplete type is enough as a template argument.
struct pExpr;
struct pNumber : pg::plus<pg::digit> {};
struct pFactor : pg::sor<pNumber, pg::seq<pg::one<'('>, pExpr, pg::one<')'>>> {};
// A list is one operand followed by any number of operator and operand pairs, so no trailing
// operator is accepted. Two list levels give the precedence.
struct pTerm : pg::list<pFactor, pg::one<'*', '/'>> {};
struct pExpr : pg::list<pTerm, pg::one<'+', '-'>> {};
struct pArith : pg::seq<pExpr, pg::eof> {};

struct jWs : pg::star<pg::one<' ', '\n', '\t', '\r'>> {};
// As in the tessel grammar, a token takes the white space after it; jDoc skips what stands before
// the first.
template <class R>
struct jLex : pg::seq<R, jWs> {};
struct jValue;
struct jEscape : pg::seq<pg::one<'\\'>, pg::sor<pg::one<'"', '\\', '/', 'b', 'f', 'n', 'r', 't'>,
                                                pg::seq<pg::one<'u'>, pg::rep<4, pg::xdigit>>>> {};
struct jString : jLex<pg::seq<pg::one<'"'>, pg::star<pg::sor<pg::not_one<'"', '\\'>, jEscape>>, pg::one<'"'>>> {};
struct jNumber : jLex<pg::seq<pg::opt<pg::one<'-'>>, pg::plus<pg::digit>, pg::opt<pg::one<'.'>, pg::plus<pg::digit>>,
                              pg::opt<pg::one<'e', 'E'>, pg::opt<pg::one<'+', '-'>>, pg::plus<pg::digit>>>> {};
struct jLit : jLex<pg::sor<TAO_PEGTL_STRING("true"), TAO_PEGTL_STRING("false"), TAO_PEGTL_STRING("null")>> {};
struct jMember : pg::seq<jString, jLex<pg::one<':'>>, jValue> {};
// The opt around the list is what lets empty objects, and below empty arrays, match.
struct jObject : pg::seq<jLex<pg::one<'{'>>, pg::opt<pg::list<jMember, jLex<pg::one<','>>>>, jLex<pg::one<'}'>>> {};
struct jArray : pg::seq<jLex<pg::one<'['>>, pg::opt<pg::list<jValue, jLex<pg::one<','>>>>, jLex<pg::one<']'>>> {};
struct jValue : pg::sor<jObject, jArray, jString, jNumber, jLit> {};
struct jDoc : pg::seq<jWs, jValue, pg::eof> {};

// By default a rule has no action; only the specialisations below count.
template <class Rule>
struct CountValues : pg::nothing<Rule> {};
// The member pointer chooses the counter at compile time. PEGTL calls apply as soon as the rule
// matches and does not undo it on backtracking; the alternatives of jValue start differently, so
// on a valid document nothing is counted twice.
template <std::int64_t Tally::*Field>
struct CountInto {
  template <class In>
  static void apply(const In&, Tally& t) {
    ++(t.*Field);
  }
};
template <>
struct CountValues<jObject> : CountInto<&Tally::objects> {};
template <>
struct CountValues<jArray> : CountInto<&Tally::arrays> {};
// Keys match jString as well, so they are counted as strings.
template <>
struct CountValues<jString> : CountInto<&Tally::strings> {};
template <>
struct CountValues<jNumber> : CountInto<&Tally::numbers> {};
template <>
struct CountValues<jLit> : CountInto<&Tally::literals> {};

// Gives the reference tally for the other parsers, so rejected input aborts the program instead of
// returning a partial count.
Tally pegtlJson(const std::string& in) {
  pg::memory_input<> mi(in, "");
  Tally t;
  if (!pg::parse<jDoc, CountValues>(mi, t)) std::abort();
  return t;
}

// ---- Boost.Spirit X3 grammar ------------------------------------------------------------

namespace x3 = boost::spirit::x3;
// Never defined: it serves only as the key under which the tally is found in the parser context.
struct TallyTag;
// The context holds a reference_wrapper, hence the get() before the member is selected.
template <std::int64_t Tally::*Field>
auto const countInto = [](auto& ctx) { ++(x3::get<TallyTag>(ctx).get().*Field); };
// Declared before its definition so that members and arrays can refer to it. BOOST_SPIRIT_DEFINE
// pairs it with xValue_def by name, so the suffix must stay.
x3::rule<class xValue> const xValue = "value";
// omit drops the matched characters, which X3 would otherwise gather as an attribute.
auto const xWs = *x3::omit[x3::char_(" \n\t\r")];
auto const xEscape = x3::lit('\\') >>
                     (x3::omit[x3::char_("\"\\/bfnrt")] | ('u' >> x3::repeat(4)[x3::omit[x3::xdigit]]));
auto const xStringBody = ('"' >> *(x3::omit[~x3::char_("\"\\")] | xEscape) >> '"');
// The action sits on the body, so it runs once the closing quote matches, before the white space
// is skipped.
auto const xString = xStringBody[countInto<&Tally::strings>] >> xWs;
auto const xDigits = +x3::omit[x3::digit];
auto const xNumber =
    (-x3::lit('-') >> xDigits >> -('.' >> xDigits) >>
     -(x3::omit[x3::char_("eE")] >> -x3::omit[x3::char_("+-")] >> xDigits))[countInto<&Tally::numbers>] >>
    xWs;
auto const xLit = (x3::lit("true") | x3::lit("false") | x3::lit("null"))[countInto<&Tally::literals>] >> xWs;
auto const xSym = [](char c) { return x3::lit(c) >> xWs; };
auto const xMember = xString >> xSym(':') >> xValue;
// The % operator matches a separated list and the leading minus makes it optional, so {} is
// accepted.
auto const xObject = (xSym('{') >> -(xMember % xSym(',')) >> xSym('}'))[countInto<&Tally::objects>];
auto const xArray = (xSym('[') >> -(xValue % xSym(',')) >> xSym(']'))[countInto<&Tally::arrays>];
auto const xValue_def = xObject | xArray | xString | xNumber | xLit;
BOOST_SPIRIT_DEFINE(xValue)

Tally spiritJson(const std::string& in) {
  Tally t;
  auto first = in.begin();
  // x3::parse also succeeds on a mere prefix and leaves first where it stopped, so the comparison
  // with the end is what rejects leftover text.
  if (!x3::parse(first, in.end(), x3::with<TallyTag>(std::ref(t))[xWs >> xValue]) || first != in.end()) std::abort();
  return t;
}

// ---- benchmarks -------------------------------------------------------------------------

void report(benchmark::State& st, std::size_t n) {
  // Must be called after the timed loop, when the iteration count is final.
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(n));
}

void BM_ManyDigit_Tessel(benchmark::State& st) {
  const auto in = digits();
  // The parser is built once, outside the loop, so only its runs are timed.
  const auto p = many(digit());
  for (auto _ : st) benchmark::DoNotOptimize(parse(p, "", in).right().size());
  report(st, in.size());
}
void BM_ManyDigit_HandLoop(benchmark::State& st) {
  const auto in = digits();
  for (auto _ : st) {
    std::string out;
    for (char c : in) {
      // The input is all sevens, so this never fires, but the test keeps the work per character of
      // a real scan.
      if (c < '0' || c > '9') break;
      out.push_back(c);
    }
    benchmark::DoNotOptimize(out.size());
  }
  report(st, in.size());
}
// PEGTL keeping the digits, as tessel's `many digit` does: an action copies the match out.
struct pDigits : pg::plus<pg::digit> {};
template <class Rule>
struct keepDigits : pg::nothing<Rule> {};
template <>
struct keepDigits<pDigits> {
  template <class Input>
  static void apply(const Input& in, std::string& out) {
    out = in.string();
  }
};
void BM_ManyDigit_Pegtl(benchmark::State& st) {
  const auto in = digits();
  for (auto _ : st) {
    pg::memory_input<> mi(in, "");
    std::string out;
    pg::parse<pDigits, keepDigits>(mi, out);
    benchmark::DoNotOptimize(out.size());
  }
  report(st, in.size());
}

void BM_Arith_Tessel(benchmark::State& st) {
  const auto in = arithmetic();
  const auto p = apLeft(tesselArith(), eof());
  // Checked once, untimed, because the loop takes right() without looking for an error.
  if (parse(p, "", in).isLeft()) st.SkipWithError("arithmetic input rejected");
  for (auto _ : st) benchmark::DoNotOptimize(parse(p, "", in).right());
  report(st, in.size());
}
void BM_Arith_Pegtl(benchmark::State& st) {
  const auto in = arithmetic();
  for (auto _ : st) {
    pg::memory_input<> mi(in, "");
    // The grammar has no actions, so this only recognises the expression, while the tessel row
    // also computes its value.
    benchmark::DoNotOptimize(pg::parse<pArith>(mi));
  }
  report(st, in.size());
}

// Both documents are built on the first call, whichever size is asked for, and live until the
// program ends, so the references stay valid. A size other than 10 KiB gets the large one.
const std::string& jsonInput(std::int64_t size) {
  static const std::string small = json(10 * 1024), large = json(kSize);
  return size == 10 * 1024 ? small : large;
}

// The tally every comparator must give, checked once before timing.
void checkJson(benchmark::State& st, const Tally& got) {
  // After SkipWithError the timed loop runs no iterations, so callers need no return of their own.
  if (!(got == pegtlJson(jsonInput(st.range(0))))) st.SkipWithError("tally differs from PEGTL's");
}

void BM_Json_Tessel(benchmark::State& st) {
  const std::string& in = jsonInput(st.range(0));
  const auto p = tesselJson<std::u32string_view>();
  // The same call serves the check and the timing, so what is checked is what is timed.
  auto once = [&] { return parse(p, "", in).right(); };
  checkJson(st, once());
  for (auto _ : st) benchmark::DoNotOptimize(once());
  report(st, in.size());
}
void BM_Json_Tessel_TextStream(benchmark::State& st) {
  const std::string& in = jsonInput(st.range(0));
  const auto p = tesselJson<base::Text>();
  // The Text is made inside the call, so its construction is part of each timed parse.
  auto once = [&] { return parse(p, "", base::Text(std::string_view(in))).right(); };
  checkJson(st, once());
  for (auto _ : st) benchmark::DoNotOptimize(once());
  report(st, in.size());
}
void BM_Json_Tessel_CodePoints(benchmark::State& st) {
  const std::string& in = jsonInput(st.range(0));
  // Decoded once, before timing. The report still counts the UTF-8 bytes of the input, not the
  // code points, so the rates stay comparable with the other rows.
  const std::u32string wide = base::fromUtf8(in);
  const auto p = tesselJson<std::u32string_view>();
  auto once = [&] { return parse(p, "", std::u32string_view(wide)).right(); };
  checkJson(st, once());
  for (auto _ : st) benchmark::DoNotOptimize(once());
  report(st, in.size());
}
void BM_Json_Pegtl(benchmark::State& st) {
  const std::string& in = jsonInput(st.range(0));
  // No tally check here, since this parser is the reference itself; it aborts if the document is
  // rejected.
  for (auto _ : st) benchmark::DoNotOptimize(pegtlJson(in));
  report(st, in.size());
}
void BM_Json_SpiritX3(benchmark::State& st) {
  const std::string& in = jsonInput(st.range(0));
  checkJson(st, spiritJson(in));
  for (auto _ : st) benchmark::DoNotOptimize(spiritJson(in));
  report(st, in.size());
}

}  // namespace

BENCHMARK(BM_ManyDigit_Tessel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyDigit_HandLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyDigit_Pegtl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arith_Tessel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Arith_Pegtl)->Unit(benchmark::kMillisecond);
// The small argument must equal the size jsonInput tests for, or both runs would use the large
// document.
BENCHMARK(BM_Json_Tessel)->Arg(10 * 1024)->Arg(kSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Json_Tessel_TextStream)->Arg(10 * 1024)->Arg(kSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Json_Tessel_CodePoints)->Arg(10 * 1024)->Arg(kSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Json_Pegtl)->Arg(10 * 1024)->Arg(kSize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Json_SpiritX3)->Arg(10 * 1024)->Arg(kSize)->Unit(benchmark::kMicrosecond);
