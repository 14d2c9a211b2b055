// Every code of every object class answers: called with empty fields and with wrong ones on a
// fresh object of its class, no code is reported as an unknown command, and none crashes.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/interpreter/ScriptMessages.h"
#include "tests/commands/CommandRig.h"

namespace kel {
namespace {

// The codes of the image set, which every display object's handler tries first.
constexpr std::string_view kImageCodes =
    "l ?l gf fr li ?li ls ?ls fo ?fo flt ?flt ?wh mem ?tt p p2 p3 ?p ?p2 ?p3 gx gy gz mm ?mm alg ?alg "
    "ss ds sp ?sp i e d ?e ge a ?a m ?m gm in ?in out ?out bm ?bm tf ?tf alr ?alr tmp ?tmp mi ?mi tab ?tab "
    "ui ?ui us ?us ps ?ps wim ?wim lst ?lst lsk ?lsk lv ?lv gfs ?gfs gfk ?gfk ost ?ost sc ?sc dc ?dc v ?v "
    "vtn ?vtn";
// Message codes, tried by "msg", "btn" and "sbtn" after the image codes and "?hit", in that order
// of their code lists.
constexpr std::string_view kMessageCodes =
    "t o orb opc opr oc orc n tp ?tp w cc gt mc ?mc lg ts ac wf wv sk sv agc tlt ?tlt ap ?ap as ?as ns ?ns "
    "nsw ?nsw kwd ?kwd kwb ?kwb kwe ?kwe kwl ?kwl bg";
// Codes only the two button classes add, after the message codes.
constexpr std::string_view kButtonCodes = "lk ?lk ck ?ck bc ?bc";
// Shared unchanged by "dat" and "mdat"; "sdat" lists a shorter set of its own.
constexpr std::string_view kSaveDataCodes = "l s g ?g c d cp gd ?gd i";
// The two label logs share all but the exclusion list (the file-use log's) and the read check.
constexpr std::string_view kLabelLogCodes = "s g ?g cc lk ?lk i";

using Objects = std::vector<std::pair<std::string, std::string>>;

// One test parameter: the type keyword given to "\gvar" and used as the instance's name, and the
// codes that class must answer.
struct ClassCodes {
  const char* keyword;
  // Joined in list order by Codes, so a class that shares a set names it once and appends its own
  // extra codes after it.
  std::vector<std::string_view> codeLists;
};

// Each entry becomes a separate test instance; since every code runs on a fresh rig, neither the
// order of classes nor the order of codes affects a result.
const ClassCodes kClasses[] = {
    {"sys",
     {"c e ee h l m r rr s ql qs rsr fm eve ?eve p ?p ap ?ap in ?in out ?out run ?run tz ?tz lk ?lk lkc ?lkc "
      "ckc ?ckc ss ?ss sr sret ?sr sf lf mf hf v ?v n n2 ?n tc ?tc fc ?fc hdr ?hdr ?gs ?ver skp ?skp dskp ?mt "
      "?mrd ?mpd cr"}},
    {"dat", {kSaveDataCodes}},
    {"mdat", {kSaveDataCodes}},
    {"sdat", {"l s i d g ?g"}},
    {"snd", {"l p s i v ?v t vtn ?t ?vtn pan ?pan sk ?sk ?nt tt ?tt ?nv sv sw agc ?agc eq ?p ?l gp gv gf gt"}},
    {"dsnd", {"l p s i v mv ?v t vtn ?t ?vtn gp gv gf ?l ?p"}},
    {"eff", {"fdi fdo i bg c mb sc dc v vtn ?bg ?c ?mb ?sc ?dc ?v ?vtn"}},
    {"cam", {"i p p2 p3 mm ?mm ?p ?p2 ?p3"}},
    {"log", {"i t o ?o ?c"}},
    {"flog", {kLabelLogCodes, "a d"}},
    {"slog", {kLabelLogCodes, "k"}},
    {"theora",
     {"l i p s e d pp ss sk v vtn sc ost in out bm tf ?l ?p ?e ?pp ?ss ?sk tt ?tt ?v ?vtn ?sc ?in ?out ?bm ?tf "
      "?ost"}},
    {"show", {"l i p s v vtn pp ss sk tf tt ?tt ?sk ?p ?pp ?ss ?v ?l ?vtn ?tf"}},
    {"flash", {"l p s i pp ss sk vv ?vv ?p ?sk tt ?tt ?pp ?ss ?l ?v v"}},
    {"path", {"i a d lk ?lk"}},
    {"rep", {"i lk ?lk a d et nt"}},
    {"ext", {"s i"}},
    {"file", {"l ?l g gl c i"}},
    {"math", {"sin cos tan atan sqrt sqr abs pow min max rnd"}},
    {"reg", {"?k ?v ?kl ?vl k vi vs dk dv"}},
    {"dlg", {"t c p l i e"}},
    {"cfg",
     {"fs cm a43 mam mas nfs rfs il fps cs md crc sb vb vv vs vbm vvm vsm ms ma mtw mcw ttm sfs blt dsf kct fdd "
      "ssd ssm mot gim mht vsw vtv ?vtv vtm ?vtm fn fn2 ?fn dfn faa fst fsc faa2 fst2 fsc2 ?faa ?fst ?fsc dfaa "
      "dfst dfsc fnl cvv ?cvv dcvv cvm ?cvm dcvm sm ?sm dsm smr ?dss"}},
    {"misc", {"tgt now ?now lng ?lng prm gcd exp efn efe cfe gsf gfe exct ptof crc code id info glpk"}},
    {"inp", {"k k2 kl kl2 sk mp smp mw ms mh sc ?sc bs bsv ?bsv gbc gsc"}},
    {"skey", {"i a d lk ?lk"}},
    {"bar",
     {"l l2 ?l ?l2 i p ?p a ?a mm ?mm e d ?e v ?v mv ?mv vt ?vt lk ?lk mi ?mi in ?in out ?out sc ?sc dc ?dc vtn "
      "?vtn ui ?ui us ?us"}},
    {"list", {"i a aa ad s ?s ?n v ?v d dd c ?c idx idxn sw sort txt l stf asn"}},
    {"clip", {"ct pt gt cl pl cb ci"}},
    {"dlgs", {"o s c f sl t d1 d2 d3 d"}},
    {"img", {kImageCodes, "?hit"}},
    {"simg", {kImageCodes, "?hit"}},
    {"csr", {kImageCodes}},
    {"scsr", {kImageCodes}},
    {"msg", {kImageCodes, "?hit", kMessageCodes}},
    {"btn", {kImageCodes, "?hit", kMessageCodes, kButtonCodes}},
    {"sbtn", {kImageCodes, "?hit", kMessageCodes, kButtonCodes}},
};

// Splits each list on whitespace, list after list. For example, "flog" gives 7 codes from
// kLabelLogCodes and then "a" and "d", so 9 codes in all.
std::vector<std::string> Codes(const ClassCodes& c) {
  std::vector<std::string> codes;
  for (std::string_view list : c.codeLists) {
    // istringstream needs an owned string; an empty list adds no codes.
    std::istringstream words{std::string(list)};
    // operator>> skips runs of spaces, so doubled or trailing spaces never add an empty code.
    for (std::string w; words >> w;) codes.push_back(w);
  }
  return codes;
}

// Empty fields, then numbers out of every range, a missing label and a missing file.
constexpr const char* kArgumentSets[] = {
    "",
    ",,,,,,,,",
    ",-1,2147483647,\"@@nolabel\",-99999,\"\",7,8,9",
    ",\"nofile.png\",-2147483647,\"zz\",0,1,99999",
};

// Holds no state; each test body builds its own rigs from the parameter.
class CommandCoverage : public ::testing::TestWithParam<ClassCodes> {};

// Tries every code with each of the four argument sets, so "flog" with its 9 codes builds 9 × 4 =
// 36 rigs, plus one more for the final check.
TEST_P(CommandCoverage, EveryCodeAnswers) {
  const ClassCodes& c = GetParam();
  for (const std::string& code : Codes(c)) {
    for (const char* args : kArgumentSets) {
      // A fresh rig per call keeps one code's side effects, such as a loaded file or a changed
      // setting, from causing or hiding another code's error; the object's variable is always "o".
      test::CommandRig rig(Objects{{c.keyword, "o"}});
      // Each argument set is empty or starts with a comma, so "l" is tried bare and then as
      // "l,,,,,,,,", "l,-1,..." and "l,\"nofile.png\",...".
      rig.Exec("o", code + args);
      // Other errors, such as a missing file or a value out of range, are allowed; only the
      // unknown-command text fails the check.
      for (const std::string& e : rig.h.Errors())
        EXPECT_EQ(e.find(script_messages::kUndefinedCommand), std::string::npos) << c.keyword << " \\" << code << args << ": " << e;
    }
  }
  // And a code of no set is reported as unknown, so the check above can fail.
  test::CommandRig rig(Objects{{c.keyword, "o"}});
  // "qqqq" appears in no code list above, so the class handler has to reject it.
  rig.Exec("o", "qqqq");
  // FirstError is enough here because the rig's constructor already expects the start-up run to
  // log nothing.
  EXPECT_NE(rig.h.FirstError().find(script_messages::kUndefinedCommand), std::string::npos) << c.keyword;
}

// The name generator uses the keyword, so a failure reads as
// AllClasses/CommandCoverage.EveryCodeAnswers/flog; every keyword is made only of letters, as test
// names require.
INSTANTIATE_TEST_SUITE_P(AllClasses, CommandCoverage, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<ClassCodes>& p) { return std::string(p.param.keyword); });

}  // namespace
}  // namespace kel
