// The whole road: the road's synthetic disc prepared as a first open
// prepares it, then played by the program's own headless run: the logos, the
// title, a new game and the opening place walked; a save written in play and
// play going on from it; each ending from a save before the last fight that
// holds the endings cleared before it, to the results page and the clear
// save; every run the same to the bit (but the date the save screen shows,
// the machine's clock), whether the process has all the machine's
// processors, two or four. The saves are laid and read by the
// road's own reading of their bytes (testing/src/road/saves.hpp). Every
// place: road_places_test.cpp; the walk between places: road_walks_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/tests/road/figures.hpp"
#include "app/tests/road/runs.hpp"
#include "app/tests/road/shown.hpp"
#include "testing/src/road/listing.hpp"
#include "testing/src/road/results.hpp"

namespace quellmoor_vantorel {
namespace {

namespace fs = std::filesystem;
using namespace road_runs;
using road_runs::play;  // not the namespace of that name

// Kept by the runs that make them, compared by the runs on two processors.
std::string digest_of(const fs::path& file);
std::map<std::string, std::string> outputs(const RoadRun& run);
std::optional<std::map<std::string, std::string>>& kept_ending();
std::optional<std::map<std::string, std::string>>& kept_place();
// The saves of an application folder, as the road reads them.
std::map<std::uint32_t, ::testing::road::saves::Save> saves_in(const fs::path& app);


// ---- 1. the first open's preparation ----

// The records a conversion step writes: those named one by one, the count
// of each kind whose names come from the converter's own tables, and of a
// kind of many sources the ones it must hold among others.
struct StepRecords {
  std::set<std::string> names;
  std::map<std::string, std::size_t> counted;
  std::map<std::string, std::set<std::string>> among;
};

// A disc path as a record name's part: "TIM/TITLE_E.TIM" as "TIM-TITLE_E".
std::string dashed(std::string_view path) {
  std::string out(path.substr(0, path.rfind('.')));
  std::replace(out.begin(), out.end(), '/', '-');
  return out;
}

// What each step writes from what the road's disc holds: its file table,
// the voice file's channels, the movies' frames and the models of its model
// libraries and room chunks, as the generator laid them.
std::array<StepRecords, 20> step_records(const ::testing::road::Disc& disc, const ::testing::road::Content& laid) {
  std::array<StepRecords, 20> out;
  const auto& files = disc.d.files;
  const auto each = [&](std::string_view extension, auto&& name) {
    for (const game::data::FileEntry& f : files)
      if (f.extension == extension) name(f);
  };
  for (const auto& set : convert::pictures::SETS)
    for (std::string_view n : set) out[0].names.insert("pictures/" + dashed(n));
  for (std::string_view n : convert::pictures::FIRST_PALETTE_ONLY) out[0].names.insert("pictures/" + dashed(n));
  out[1].names = {"font/font", "font/small"};
  out[2].names = {"tables/files"};
  out[3].names = {"tables/tables"};
  out[4].names = {"tables/sounds"};
  each("KDT", [&](const auto& f) { out[5].names.insert("songs/" + f.name); });
  each("VAB", [&](const auto& f) { out[6].names.insert(fmt::format("banks/{}-{}", f.folder, f.name)); });
  for (std::string_view e : {"PLM", "ILM"}) each(e, [&](const auto& f) { out[7].names.insert(fmt::format("models/{}-{}", f.folder, f.name)); });
  each("IPD", [&](const auto& f) { out[8].names.insert("chunks/" + f.name); });
  out[8].names.insert("chunks/chunks");
  // A character's animation and the animation base, then the player's keyframe sets.
  each("ANM", [&](const auto& f) {
    out[9].names.insert((f.folder == "CHARA" || f.name == "HB_BASE" ? "anims/" : "corve_keyframes/") + f.name);
  });
  each("DMS", [&](const auto& f) { out[9].names.insert("cutscenes/" + f.name); });
  // The voice file's eight channels of stream 1, and the voice lines.
  for (int channel = 0; channel < 8; ++channel) out[10].names.insert(fmt::format("streams/XA-VOICE-1-{}", channel));
  out[10].names.insert("streams/voice_lines");
  // Every movie of the stream folder, three frames each.
  const auto movies = std::count_if(files.begin(), files.end(), [](const auto& f) { return f.folder == "XA" && f.name != "VOICE"; });
  out[11].counted = {{"movies", movies}, {"movie_pictures", 3 * movies}};
  out[12].names = {"maps/maps"};
  out[13].names = {"tables/tables3d"};
  // Each character with an animation of his own gets a skeleton; the meshes
  // and the pictures of the 3D view are counted below and here.
  each("PLM", [&](const auto& f) {
    const bool animated = std::any_of(files.begin(), files.end(), [&](const auto& g) { return g.extension == "ANM" && g.name == f.name && g.folder == f.folder; });
    if (animated) out[14].names.insert(fmt::format("skeletons/{}-{}", f.folder, f.name));
  });
  // The characters' and the items' pictures among the 3D view's pictures.
  auto& pictures = out[14].among["pictures3d"];
  each("TIM", [&](const auto& f) {
    std::string name = f.name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (f.folder == "CHARA") pictures.insert(f.name == "HERO" ? "pictures3d/corve" : "pictures3d/" + name);
    if (f.folder == "ITEM" && f.name != "HEROPIC2") pictures.insert("pictures3d/" + f.name);
  });
  pictures.insert("pictures3d/index");
  each("TMD", [&](const auto& f) { out[15].names.insert(fmt::format("meshes/{}-{}.0", f.folder, f.name)); });
  // The meshes: one a model of every model library (the items' in the
  // items' step), and of every room chunk besides the chunk's own.
  const auto models = [&](const game::data::FileEntry& f) -> std::size_t {
    const auto it = laid.models.find(fmt::format("{}/{}.{}", f.folder, f.name, f.extension));
    if (it != laid.models.end()) return it->second;
    ADD_FAILURE() << "the disc's " << f.folder << "/" << f.name << "." << f.extension << " has no models in the plan";
    return 0;
  };
  for (std::string_view e : {"PLM", "ILM"}) {
    each(e, [&](const auto& f) {
      const std::string library = fmt::format("{}-{}", f.folder, f.name);
      auto& names = out[library.starts_with("ITEM-I") || library == "ITEM-KEY" ? 15 : 14].names;
      for (std::size_t k = 0; k < models(f); ++k) names.insert(fmt::format("meshes/{}.{}", library, k));
    });
  }
  each("IPD", [&](const auto& f) {
    out[14].names.insert("meshes/" + f.name);
    for (std::size_t k = 0; k < models(f); ++k) out[14].names.insert(fmt::format("meshes/{}.{}", f.name, k));
  });
  out[16].names = {"tables/credits", "tables/items"};
  out[17].names = {"paper_maps/paper_maps"};
  for (const game::data::DemoFiles& demo : disc.d.tables.demos)
    for (std::uint32_t row : {demo.start, demo.play}) out[18].names.insert(fmt::format("files/{}-{}", files[row].folder, files[row].name));
  out[19].names = {"tables/sources"};
  return out;
}

TEST(road, first_open_checks_the_disc_converts_it_through_the_twenty_steps_and_bakes_its_grounding) {
  Prepared& p = prepared();
  ASSERT_TRUE(p.disc.disc) << p.disc.refusal;
  ASSERT_TRUE(std::holds_alternative<records::Ready>(p.ended)) << records::debug_text(p.ended);
  EXPECT_TRUE(convert::is_current(p.data));
  EXPECT_TRUE(records::prepared(p.data));
  // The image it was prepared from stays whole: the .cue and the .bin it names.
  EXPECT_TRUE(fs::is_regular_file(p.root.path() / "image" / "disc.cue"));
  EXPECT_TRUE(fs::is_regular_file(p.root.path() / "image" / "disc.bin"));

  // The check, then the conversion's 21 reports (0 to 20 of 20), then the
  // rooms' bake step by step, then the still objects.
  ASSERT_GE(p.told.size(), 23u);
  EXPECT_EQ(p.told[0], (records::Now{0, 0, 0}));
  for (std::uint64_t i = 0; i <= 20; ++i) EXPECT_EQ(p.told[1 + i], (records::Now{1, i, 20})) << i;
  std::size_t at = 22;
  std::uint64_t rooms = 0;
  for (; at < p.told.size() && p.told[at].kind == 3; ++at) {
    EXPECT_EQ(p.told[at].first, rooms++);
    EXPECT_GT(p.told[at].second, 0u);
  }
  // One a room chunk the disc holds.
  const auto chunks = static_cast<std::uint64_t>(std::count_if(p.disc.d.files.begin(), p.disc.d.files.end(),
                                                               [](const auto& f) { return f.extension == "IPD"; }));
  ASSERT_GT(chunks, 1u);
  ASSERT_EQ(rooms, chunks + 1) << "the rooms baked, as the reports count them";
  EXPECT_EQ(p.told[at - 1].first, p.told[at - 1].second);
  const records::Now last_room = p.told[at - 1];
  // The still objects the places' code shows: listed, then baked one by one.
  ASSERT_LT(at, p.told.size());
  EXPECT_EQ(p.told[at], (records::Now{4, 0, 0}));
  const std::uint64_t objects = p.told.back().second;
  EXPECT_GT(objects, 10u) << "too few still objects were baked";
  EXPECT_EQ(p.told.back(), (records::Now{4, objects, objects}));
  for (; at < p.told.size(); ++at) EXPECT_EQ(p.told[at].kind, 4u);

  // What each of the twenty steps wrote, by name, against what the disc holds.
  ASSERT_EQ(p.written.size(), 21u);
  EXPECT_EQ(p.written[0], std::set<std::string>{});
  const auto expected = step_records(p.disc, p.planned);
  for (std::size_t step = 0; step < 20; ++step) {
    SCOPED_TRACE(fmt::format("step {} ({})", step + 1, convert::STEPS[step].name));
    std::set<std::string> wrote;
    for (const std::string& r : p.written[step + 1])
      if (!p.written[step].count(r)) wrote.insert(r);
    const std::set<std::string> earlier_gone = [&] {
      std::set<std::string> gone;
      for (const std::string& r : p.written[step]) if (!p.written[step + 1].count(r)) gone.insert(r);
      return gone;
    }();
    EXPECT_EQ(earlier_gone, std::set<std::string>{});
    const StepRecords& want = expected[step];
    std::set<std::string> named;
    std::map<std::string, std::set<std::string>> loose;
    for (const std::string& r : wrote) {
      const std::string kind = r.substr(0, r.find('/'));
      if (want.among.count(kind)) loose[kind].insert(r);
      else if (!want.counted.count(kind)) named.insert(r);
    }
    std::vector<std::string> more, fewer;
    std::set_difference(named.begin(), named.end(), want.names.begin(), want.names.end(), std::back_inserter(more));
    std::set_difference(want.names.begin(), want.names.end(), named.begin(), named.end(), std::back_inserter(fewer));
    EXPECT_TRUE(more.empty() && fewer.empty()) << fmt::format("written beyond the disc: {}; not written: {}", fmt::join(more, " "),
                                                              fmt::join(fewer, " "));
    for (const auto& [kind, count] : want.counted) {
      const auto n = std::count_if(wrote.begin(), wrote.end(), [&](const std::string& r) { return r.starts_with(kind + "/"); });
      EXPECT_EQ(static_cast<std::size_t>(n), count) << kind;
    }
    for (const auto& [kind, some] : want.among)
      for (const std::string& r : some) EXPECT_TRUE(loose[kind].count(r)) << r;
  }

  // As the panel shows them.
  const auto check = first_open::progress_of(p.told[0]);
  ASSERT_TRUE(check);
  EXPECT_EQ(check->title, "Checking your game");
  const auto half = first_open::progress_of(p.told[11]);
  ASSERT_TRUE(half);
  EXPECT_NE(half->message.find("Part 1 of 2: reading the disc, 50%."), std::string::npos) << half->message;
  const auto room = first_open::progress_of(last_room);
  ASSERT_TRUE(room);
  EXPECT_NE(room->message.find(fmt::format("Part 2 of 2: the rooms, {0} of {0}.", chunks)), std::string::npos)
      << room->message;
}

// ---- 2. the headless run: title, new game, the opening place ----

TEST(road, a_new_game_by_pad_script_reaches_the_opening_place_walks_draws_it_and_sounds) {
  const RoadRun& run = new_game();
  ASSERT_TRUE(run.status) << run.status.error();
  EXPECT_EQ(run.refusals, std::vector<std::string>{});

  // The screens in their order.
  std::vector<double> firsts;
  for (std::string_view state : {"torvan_logo", "bryl_logo", "main_menu", "movie_opening", "main_load_screen", "in_game"}) {
    const auto first = run.first(state);
    ASSERT_TRUE(first) << state;
    firsts.push_back(*first);
  }
  EXPECT_TRUE(std::is_sorted(firsts.begin(), firsts.end())) << fmt::format("{}", fmt::join(firsts, " "));
  ASSERT_LT(firsts.back(), static_cast<double>(WALK_FROM));

  // The player walks under the pads.
  const Step* before = run.at(WALK_FROM);
  const Step* after = run.at(WALK_TO);
  ASSERT_TRUE(before && after);
  EXPECT_EQ(before->game_state, "in_game");
  EXPECT_EQ(after->game_state, "in_game");
  const std::int64_t walked = std::max(std::abs(after->x - before->x), std::abs(after->z - before->z));
  EXPECT_GT(walked, 4096) << before->x << "," << before->z << " to " << after->x << "," << after->z;

  // The 3D view is drawn and the opening place's own room stands in the
  // picture: its floor's and walls' hues the two most shown, over much of
  // it (the characters are grey, the screens' overlays show no hue); less
  // of it at first, where he stands in its corner with the camera behind
  // him outside it.
  EXPECT_GT(count_of(run.counters, "cpu_draw_3d").value_or(0), 100u) << run.counters;
  const png_read::Decoded standing = picture(run, NEW_GAME_PICTURES[0]);
  ASSERT_EQ(standing.width, 160u);
  EXPECT_GT(lit_share(standing), 0.05);
  const plan::Code code = plan::code_of(0);
  for (const std::uint64_t frame : NEW_GAME_PICTURES) {
    if (frame == 1350) continue;  // the save screen
    const Shown shown = code_shown(picture(run, frame));
    EXPECT_EQ(shown.hues, (std::set<std::uint8_t>{code.floor, code.wall})) << "frame " << frame;
    EXPECT_GT(shown.first + shown.second + shown.before, frame == NEW_GAME_PICTURES[0] ? 0.2 : 0.3) << "frame " << frame;
    EXPECT_GT(shown.second, 0.02) << "frame " << frame;
  }

  // The song the disc gives the opening place is in place, and it is heard
  // on its own key (no sound effect plays below key 48).
  const auto& laid = prepared().planned;
  const plan::Music music = plan::music_of(0, laid.places[0].name);
  EXPECT_EQ(after->song - 768, music.plays);
  EXPECT_GT(loudest(run, WALK_FROM, WALK_TO), 0.001f);
  const auto sound = sound_between(run, WALK_FROM, WALK_TO);
  const Heard heard = song_heard(sound, laid.d.sounds.pitches);
  EXPECT_EQ(heard.song, music.plays) << heard.strength << " against " << heard.next;
  EXPECT_GT(heard.strength, 2 * heard.next);
}

// The new game's walk as drawn: in every picture of it the opening place's
// room lies where the plan's room lies through the camera, the player is
// drawn where he stands, in view wherever the camera follows him (all but
// his own view and the camera's way back behind him), and so is each
// character of the place's spawns the camera has in view; no figure is
// drawn where none stands.
TEST(road, a_new_game_s_walk_draws_the_player_and_the_place_s_characters_where_they_stand) {
  const RoadRun& run = new_game();
  ASSERT_TRUE(run.status) << run.status.error();
  const auto& opening = prepared().planned.places[0];
  ASSERT_FALSE(opening.spawns.empty());
  const auto views = step_views_of(run.named);
  std::size_t characters_in_view = 0;
  for (const std::uint64_t frame : WALK_PICTURES) {
    const auto at = pictured(run, frame);
    ASSERT_TRUE(at) << "no picture from game frame " << frame;
    const Step* step = run.at(*at);
    ASSERT_TRUE(step && step->game_state == "in_game") << *at;
    const std::set<int> in_view = expect_place_drawn(picture(run, *at), views.at(*at), opening, plan::code_of(0),
                                                     {.heading_reach = 32}, fmt::format("game frame {}", *at));
    const bool followed = *at < OWN_VIEW_FROM || *at > OWN_VIEW_TO + OWN_VIEW_LEFT;
    if (followed) {
      EXPECT_TRUE(in_view.contains(-1)) << "the player is not in view at game frame " << *at;
    }
    characters_in_view += in_view.size() - in_view.contains(-1);
  }
  EXPECT_GT(characters_in_view, 0u) << "no character of the place's spawns came into view";
}

// A cut in lit play: the view button held as he walks, the camera cuts from
// behind him to his own eyes. No picture about the cut blends the two
// views: none shows the room where the road's own projection puts it
// through a camera between the step before the cut and the step after it
// better than through either of those two steps' cameras.
TEST(road, a_new_game_s_cut_to_the_player_s_own_view_in_lit_play_shows_no_blend_of_the_two_views) {
  const RoadRun& run = new_game();
  ASSERT_TRUE(run.status) << run.status.error();
  const auto& opening = prepared().planned.places[0];
  const auto views = step_views_of(run.named);
  // The cut: the first step, once the button is held, whose eye leaves the
  // one before by more than a metre.
  std::optional<std::uint64_t> cut;
  for (std::uint64_t f = OWN_VIEW_FROM; f < OWN_VIEW_FROM + 8 && !cut; ++f) {
    ASSERT_TRUE(views.contains(f - 1) && views.contains(f)) << f;
    const auto& a = views.at(f - 1).eye;
    const auto& b = views.at(f).eye;
    if (std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) > 4096) cut = f;
  }
  ASSERT_TRUE(cut) << "the camera never cut to the player's own view";
  ASSERT_GE(*cut, CUT_PICTURES_FROM + 1);
  ASSERT_LE(*cut + 2, CUT_PICTURES_TO);
  const StepView& before = views.at(*cut - 1);
  const StepView& after = views.at(*cut);
  std::size_t seen_before = 0;
  for (std::uint64_t f = *cut - 1; f <= *cut + 2; ++f) {
    ASSERT_TRUE(pictured(run, f, 1)) << "no picture at game frame " << f;
    const png_read::Decoded d = picture(run, f);
    EXPECT_GT(lit_share(d), 0.5) << "game frame " << f << " is not lit";
    const std::vector<double> seen = seen_between(pixels_of(d), before, after, opening.room, plan::code_of(0));
    const double ends = std::max(seen.front(), seen.back());
    const double between = *std::max_element(seen.begin() + 1, seen.end() - 1);
    EXPECT_LE(between, ends + 0.01) << fmt::format(
        "game frame {} blends the views of the steps before and after the cut: the room agrees {:.3f} from the eye "
        "of the one before to that of the one after",
        f, fmt::join(seen, " "));
    seen_before += seen.front() > seen.back() + 0.02;
  }
  // The views are told apart: the pictures before the cut show its own.
  EXPECT_GT(seen_before, 0u);
}

// ---- 5. a save written in play, loaded, play going on ----

TEST(road, a_save_written_in_play_is_loaded_again_and_play_goes_on_from_it) {
  const RoadRun& run = new_game();
  ASSERT_TRUE(run.status) << run.status.error();
  engine::save_files::Saves saves = engine::save_files::Saves::open(run.app / "saves");
  saves.settle();
  ASSERT_TRUE(saves.listed());
  ASSERT_EQ(saves.entries().size(), 1u);
  const std::uint32_t number = saves.entries()[0].number;
  // Read by the road's own reading of a save's bytes.
  auto save = ::testing::road::saves::read(saves.entries()[0].bytes);
  ASSERT_TRUE(save) << save.error();
  // Saved where he stood and as he faced when he paused, in the room the
  // disc's grid of the opening place puts there.
  const Step* paused = run.at(1150);
  ASSERT_TRUE(paused);
  EXPECT_EQ(save->map, 0) << "the save's place";
  EXPECT_EQ(save->corve.x, paused->x) << "the save's x against where he stood at the pause";
  EXPECT_EQ(save->corve.z, paused->z) << "the save's z against where he stood at the pause";
  EXPECT_EQ(save->corve.heading, paused->heading) << "the save's heading against his at the pause";
  const auto& opening = prepared().planned.places[0];
  const int room = plan::room_at(plan::rooms_of(0, opening.name), static_cast<std::int32_t>(paused->x),
                                 static_cast<std::int32_t>(paused->z));
  EXPECT_EQ(save->room, room) << "the room the disc's grid puts at " << paused->x << "," << paused->z;
  // Play went on after the save screen.
  const Step* last = run.at(NEW_GAME_FRAMES - 1);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->game_state, "in_game");
  EXPECT_GT(std::max(std::abs(last->x - paused->x), std::abs(last->z - paused->z)), 2048);

  // A second run loads it after the logos and walks on from there.
  const fs::path app = prepared().root.path() / "from-save-app";
  fs::create_directories(app);
  fs::copy(run.app / "saves", app / "saves", fs::copy_options::recursive);
  const RoadRun again = play("from-save", FROM_SAVE_PADS, FROM_SAVE_FRAMES, app, number);
  ASSERT_TRUE(again.status) << again.status.error();
  EXPECT_EQ(again.refusals, std::vector<std::string>{});
  const auto in = again.first("in_game");
  ASSERT_TRUE(in);
  ASSERT_LT(*in, 1000.0);
  // Where he stood and as he faced when the save was made, at the first step after the load.
  const Step* entered = again.at(static_cast<std::uint64_t>(*in));
  ASSERT_TRUE(entered);
  EXPECT_EQ(entered->x, paused->x);
  EXPECT_EQ(entered->z, paused->z);
  EXPECT_EQ(entered->heading, paused->heading) << "the heading after the load";
  const Step* walked = again.at(1149);
  ASSERT_TRUE(walked);
  EXPECT_EQ(walked->game_state, "in_game");
  EXPECT_GT(std::max(std::abs(walked->x - entered->x), std::abs(walked->z - entered->z)), 2048);
}

// ---- 4. the last fight ----

// The last fight's place, by the name the disc gives it.
std::size_t last_place() {
  const auto& places = prepared().planned.places;
  for (std::size_t m = 0; m < places.size(); ++m)
    if (places[m].name == "map7_s03") return m;
  return 0;
}

// The save before the last fight: at the last place's start with no gun,
// story flag 391 (he saw the Vexarch) choosing the boss: the Vexarch when
// set, the Broodel when clear.
::testing::road::saves::Save before_last_fight(std::size_t map, bool saw) {
  ::testing::road::saves::Save save = ::testing::road::start_of(map);
  if (saw) save.set_flag(391);
  return save;
}

// The pads: the scene before the fight skipped, then the fight run through
// (the run button, WEST, held) in a ring as deep as the place, out of the
// bolts' way, until its timer ends it (he has nothing to shoot with): a
// bolt aimed where he is headed finds him gone round, where a walked ring
// kept him within a bolt's reach of its middle. Every message closed as it
// comes, until the credits begin: the results page then stays.
// Each press is held for four game steps, so that a display refreshing once
// every four steps still reads it.
std::string ending_pads(std::uint64_t until) {
  std::string pads = "800 START\n804 NONE\n";
  for (std::uint64_t t = 900; t < until; t += 8)
    pads += fmt::format("{} UP+RIGHT+WEST+SOUTH\n{} UP+RIGHT+WEST\n", t, t + 4);
  return pads + fmt::format("{} NONE\n", until);
}

// After the results page is read: the page left, its question to save the
// next game answered yes (the first answer), the save screen it opens
// writing that save on its new row; the run ends once it is written.
constexpr std::uint64_t PAGE_LEFT = 10, SAVE_ANSWERED = 50, CLEAR_WRITTEN = 200, CLEAR_SAVED = 300;
std::string clear_save_pads(std::uint64_t read_by) {
  std::string pads;
  for (const std::uint64_t t : {PAGE_LEFT, SAVE_ANSWERED, CLEAR_WRITTEN})
    pads += fmt::format("{} SOUTH\n{} NONE\n", read_by + t, read_by + t + 4);
  return pads;
}

struct Ending {
  bool saw, bound;  // story flags 391 and 449 in the save
  // The game frame the credits begin at, from which no pad is pressed, and
  // the frame by which the results page is read, after which the clear
  // save is written.
  std::uint64_t credits, frames;
  // The scripts that ran, by the done flags of the map's triggers (851 the
  // scene before the fight; 870, 871 after the Vexarch; 869, 873 after the
  // Broodel; 872 or 874 the credits; 875 the bookkeeping), and the story
  // flags each branch leaves.
  std::vector<int> flags, never;
  int bit;  // the results page's ending bit
  // The game frames kept as pictures: the credits with their first lines in
  // view (or, where the roll ran in the closing scene, its closing line),
  // the results page.
  std::uint64_t credits_at;
  bool roll_lines;
  std::uint64_t results_at;
};

// The endings in the order they are played in one application folder.
const std::vector<Ending>& endings() {
  static const std::vector<Ending> all = {
      {false, false, 3692, 4400, {851, 577, 582, 869, 586, 587, 872, 588, 875}, {578, 870, 873, 584}, 8, 3845, true, 4371},
      {false, true, 6159, 6860, {851, 577, 582, 869, 584, 873, 590, 874, 588, 875}, {578, 870, 586}, 4, 6309, true, 6840},
      {true, false, 10377, 10730, {851, 577, 578, 870, 579, 871, 575, 585, 587, 872, 588, 875}, {582, 869, 583}, 2, 10500, false, 10708},
      {true, true, 12448, 12800, {851, 577, 578, 870, 579, 871, 575, 583, 587, 872, 588, 875}, {582, 869}, 1, 12598, false, 12777},
  };
  return all;
}

// The figures the save before the last fight brings along, each ending's
// its own and each apart from the others beside it, so that the results
// page has figures of its own to show and two swapped or one lost show:
// the play time, the saves made (below none, inside and past the page's
// 999), the continues, the games cleared before, the items and special
// items (none of them, and some), the kills by hand and by gun, the shots
// (none, when the shooting rows are left out, and some at each range), the
// distances walked and run (metres below ten, below a hundred and above),
// and the story flags the next game keeps where they are set.
struct Figures {
  std::uint32_t play_time;
  std::int16_t saves;
  std::uint8_t continues, games;
  std::uint16_t items;
  std::uint8_t special;
  std::uint16_t fight_kills, shot_kills;
  std::array<std::uint16_t, 5> shots;  // all, close, middle, far, in the dark
  std::uint32_t walked, ran;           // 4096ths of a metre
  bool flag_61, flag_183;
};
constexpr std::uint32_t METRES = 4096;
const Figures& figures_of(const Ending& e) {
  static const std::map<int, Figures> all = {
      {8, {(3600 + 2 * 60 + 3) * 4096, -5, 2, 3, 7, 0, 11, 13, {0, 0, 0, 0, 0}, 12005 * METRES + 1234, 42 * METRES + 77, true, false}},
      {4, {(59 * 60 + 7) * 4096, 27, 0, 11, 150, 13, 0, 4, {20, 9, 3, 5, 2}, 3100 * METRES, 7009 * METRES + 4095, false, true}},
      {2, {(2 * 3600 + 41) * 4096, 1234, 9, 0, 1, 1, 30, 2, {3, 1, 1, 1, 0}, 870 * METRES + 1, 25000 * METRES, true, true}},
      {1, {(10 * 3600 + 33 * 60 + 19) * 4096, 2, 255, 42, 99, 7, 200, 1, {1, 1, 0, 0, 0}, 104060 * METRES, 1310 * METRES + 9, false, false}},
  };
  return all.at(e.bit);
}

// The save before the last fight of an ending, the endings whose bits
// `before` holds cleared already, with the ending's figures.
::testing::road::saves::Save ending_save(std::size_t map, const Ending& e, std::uint8_t before) {
  ::testing::road::saves::Save save = before_last_fight(map, e.saw);
  if (e.bound) save.set_flag(449);
  const Figures& f = figures_of(e);
  if (f.flag_61) save.set_flag(61);
  if (f.flag_183) save.set_flag(183);
  save.play_time = f.play_time;
  save.walk_distance = f.walked;
  save.run_distance = f.ran;
  save.special_items = f.special;
  auto& t = save.stats;
  t.saves_made = f.saves;
  t.continues = f.continues;
  t.games_cleared = f.games;
  t.items_picked_up = f.items;
  t.fight_kills = f.fight_kills;
  t.shot_kills = f.shot_kills;
  t.shots = f.shots[0];
  t.close_shots = f.shots[1];
  t.middle_shots = f.shots[2];
  t.far_shots = f.shots[3];
  t.dark_shots = f.shots[4];
  t.endings_cleared = before;
  return save;
}

// An ending's run in an application folder: its save written as save 1, the
// folder's only save, and taken by the automatic load (a run that loads a
// save by its number would keep the clear save it writes to itself), the
// pictures kept at 320 x 240 (the results page's letters are sixteen of the
// console's 448 rows high), the display at 15 Hz: the slowest the step clock
// keeps up with, four steps a refresh (further behind, it starts again from
// the refresh and takes one). The grounding is left out of the look: the run
// reads flags, sound, saves and the screens' text, none of which it changes,
// and the last place's fight and scenes drawn grounded are three times the
// software card's work; the other runs draw it laid in.
RoadRun play_ending(std::string_view name, const fs::path& app, const Ending& e, std::uint8_t before, int processors = 0) {
  const std::size_t map = last_place();
  RoadRun failed;
  fs::create_directories(app / "saves");
  {
    engine::settings::Settings options = engine::settings::Settings::open(app / "settings.txt");
    options.set("looks.lighting", "off");
    options.set("looks.grounding", "off");
    options.set("game.auto_load", "true");
    if (auto kept = options.keep_or_drop({}); !kept) {
      failed.status = kept;
      return failed;
    }
  }
  const auto written = engine::save_files::write(
      app / "saves",
      engine::save_files::Write{.bytes = ::testing::road::saves::bytes_of(ending_save(map, e, before)), .number = 1,
                                .replaces = std::nullopt},
      engine::save_files::replacing_write());
  if (!std::holds_alternative<engine::save_files::Written>(written)) {
    failed.status = engine::fail("save 1 not written");
    return failed;
  }
  std::vector<std::uint64_t> pictures = {e.credits_at, e.results_at};
  if (std::getenv("ROAD_EXPLORE")) {
    for (std::uint64_t f = e.credits; f < e.credits + 300; f += 1) pictures.push_back(f);
    for (std::uint64_t f = e.frames - 80; f < e.frames; f += 1) pictures.push_back(f);
  }
  const std::string pads = ending_pads(e.credits) + clear_save_pads(e.frames);
  return play_with(name, Ask{.pads = pads, .frames = e.frames + CLEAR_SAVED, .app = app, .load_save = std::nullopt,
                             .processors = processors, .screen_hz = 15, .pictures = pictures, .width = 320, .height = 240});
}

// The rows of text a kept picture shows, on a canvas of `width` x `height`.
std::vector<::testing::road::reading::Row> rows_of(const RoadRun& run, std::uint64_t frame, const ::testing::road::reading::Font& font,
                                                  std::uint32_t width, std::uint32_t height, std::int32_t from, std::int32_t to) {
  const png_read::Decoded d = picture(run, frame);
  return ::testing::road::reading::rows({d.width, d.height, d.channels, d.bytes}, {width, height}, font, from, to);
}

std::string rows_text(const std::vector<::testing::road::reading::Row>& rows) {
  std::string out;
  for (const auto& r : rows) out += fmt::format("[{}: {}] ", r.y, r.text);
  return out;
}

// A credit line as it reads: its printable codes.
std::string printed(std::span<const std::uint8_t> line) {
  std::string out;
  for (std::uint8_t c : line)
    if (c >= 32 && c < 127) out += static_cast<char>(c);
  return out;
}

// The loudest sample of sound.wav between two game frames, and the share of
// that span whose 1/60 s windows sound above `floor`.
std::pair<float, double> sounding(const RoadRun& run, std::uint64_t from, std::uint64_t to, float floor) {
  std::ifstream in(run.out / "sound.wav", std::ios::binary);
  float most = 0;
  std::uint64_t loud = 0;
  std::vector<float> window(48000 / 60 * 2);
  for (std::uint64_t f = from; f < to; ++f) {
    in.seekg(static_cast<std::streamoff>(44 + f * window.size() * 4));
    if (!in.read(reinterpret_cast<char*>(window.data()), static_cast<std::streamsize>(window.size() * 4))) break;
    float here = 0;
    for (float v : window) here = std::max(here, std::abs(v));
    most = std::max(most, here);
    loud += here > floor;
  }
  return {most, to > from ? static_cast<double>(loud) / static_cast<double>(to - from) : 0};
}

// The first game frame after `after` whose sound requests hold one of `sounds`.
std::optional<double> requested(const fs::path& named, const std::set<std::int64_t>& sounds, double after) {
  std::ifstream in(named);
  constexpr std::string_view KEY = "\"sound.requests\":[";
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find(KEY);
    if (at == std::string::npos) continue;
    const double time = std::stod(field(line, "time").value_or("0"));
    if (time <= after) continue;
    std::istringstream list(line.substr(at + KEY.size(), line.find(']', at) - at - KEY.size()));
    for (std::string n; std::getline(list, n, ',');)
      if (!n.empty() && sounds.count(std::stoll(n))) return time;
  }
  return std::nullopt;
}

// How far the player went in play after game frame `from` up to `to`, as
// the road measures it from where each step line puts him (4096ths of a
// metre): each step's way in play, a way longer than a run's step (a scene
// putting him elsewhere) left out.
std::uint64_t distance_covered(const fs::path& named, double from, double to) {
  std::uint64_t sum = 0;
  std::optional<std::pair<std::int64_t, std::int64_t>> last;
  each_step_line(named, [&](const std::string& line) {
    const double t = std::stod(field(line, "time").value_or("0"));
    const bool in_play = field(line, "game_state") == "in_game" && field(line, "event.play_state") == "gameplay";
    if (t <= from || t > to || !in_play) {
      last.reset();
      return;
    }
    const std::pair<std::int64_t, std::int64_t> here{std::stoll(field(line, "corve.x").value_or("0")),
                                                     std::stoll(field(line, "corve.z").value_or("0"))};
    if (last) {
      const double way = std::hypot(static_cast<double>(here.first - last->first), static_cast<double>(here.second - last->second));
      if (way <= 2048) sum += static_cast<std::uint64_t>(std::ceil(way));
    }
    last = here;
  });
  return sum;
}

// Each ending from a save at the last place before the fight, one after
// another in one application folder: the scene skipped, the fight outlasted
// (its timer ends it) with no game over, the scenes after it fired by the
// map's own triggers, the credits rolling with their song, the bookkeeping,
// the statistics and the results page with the ending's bit, the save's
// figures and the play time the road works out; the bits of the endings
// before kept in the options file and in the save, and the clear save
// written after the page keeping them beside the ending's own. The
// runs refresh a 15 Hz display, a picture every four game steps: the game's
// steps do not depend on the refresh rate, and drawing is the dearer part of
// a step on the software card.
TEST(road, each_ending_is_reached_from_a_save_before_the_last_fight_through_the_credits_to_the_results_page) {
  const std::size_t map = last_place();
  ASSERT_NE(map, 0u);
  // The credits, the results page's labels and the letters they are drawn
  // in, as the disc holds them.
  const game::data::GameData& d = prepared().planned.d;
  ASSERT_FALSE(d.credits.lines.empty());
  const auto roll = ::testing::road::letters::roll_font(d.credits.widths);
  const auto text = ::testing::road::letters::text_font();
  ASSERT_FALSE(roll.glyphs.empty());
  ASSERT_FALSE(text.glyphs.empty());
  const fs::path app = prepared().root.path() / "endings-app";
  int seen_bits = 0;
  for (const Ending& e : endings()) {
    // ROAD_ENDINGS="4 2" plays only the endings of those bits, the ones
    // before them counted as cleared all the same.
    if (const char* only = std::getenv("ROAD_ENDINGS")) {
      std::istringstream in(only);
      bool chosen = false;
      for (int bit; in >> bit;) chosen = chosen || bit == e.bit;
      if (!chosen) {
        seen_bits |= e.bit;
        continue;
      }
    }
    // The endings cleared before this one, in its save and in the options.
    const auto before = static_cast<std::uint8_t>(seen_bits);
    SCOPED_TRACE(fmt::format("ending {}", e.bit));
    // The endings seen before, in the options file as the game window's
    // write-back leaves them (a headless run reads the file, never writes it).
    if (seen_bits != 0) {
      fs::create_directories(app);
      engine::settings::Settings options = engine::settings::Settings::open(app / "settings.txt");
      options.set("game.extras_unlocked", std::to_string(seen_bits));
      ASSERT_TRUE(options.keep_or_drop({}));
    }
    const RoadRun run = play_ending(fmt::format("ending-{}", e.bit), app, e, before);
    ASSERT_TRUE(run.status) << run.status.error();
    EXPECT_EQ(run.refusals, std::vector<std::string>{});
    const auto moments = moments_of(run.named);
    // The first time of a moment, if it came.
    const auto when = [&](std::string_view m, double after = -1) -> std::optional<double> {
      for (const auto& [t, name] : moments)
        if (name == m && t > after) return t;
      return std::nullopt;
    };
    std::string seen;
    for (const auto& [t, name] : moments)
      if (name.starts_with("game_state") || name.starts_with("event.play_state") || name.starts_with("flag."))
        seen += fmt::format("{}@{} ", name, t);

    // The scene before the fight, skipped; the fight in play; never the game over.
    const auto fight = when("flag.577=1");
    ASSERT_TRUE(fight) << seen;
    EXPECT_LT(*fight, 900.0) << seen;
    EXPECT_FALSE(when("event.play_state=game_over")) << seen;
    // The boss beaten by the fight's end, the scene after it called.
    const auto beaten = when(e.saw ? "flag.578=1" : "flag.582=1");
    ASSERT_TRUE(beaten) << seen;
    EXPECT_GT(*beaten, *fight + 1500) << "the fight's timer is 30 s: " << seen;
    EXPECT_TRUE(when("event.play_state=event_function", *beaten)) << seen;
    for (const int f : e.flags) EXPECT_TRUE(when(fmt::format("flag.{}=1", f))) << "flag " << f << ": " << seen;
    for (const int f : e.never) EXPECT_FALSE(when(fmt::format("flag.{}=1", f))) << "flag " << f << ": " << seen;
    // The credits, then back in the place for the bookkeeping.
    const auto credits = when("game_state=state_21", *beaten);
    ASSERT_TRUE(credits) << seen;
    const auto back = when("game_state=in_game", *credits);
    ASSERT_TRUE(back) << seen;
    // The statistics, then the results page; the ending's bit joins those
    // of the endings before, in the run and in the options file it wrote.
    const auto statistics = when("game_state=state_19", *back);
    ASSERT_TRUE(statistics) << seen;
    const auto results = when("game_state=inventory", *statistics);
    EXPECT_TRUE(results) << seen;
    ASSERT_FALSE(run.steps.empty());
    const Step* entered = run.at(static_cast<std::uint64_t>(run.first("in_game").value_or(0)));
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->extras, seen_bits) << "the endings seen before, as play began";
    EXPECT_EQ(entered->heading, ending_save(map, e, before).corve.heading) << "the heading after the load";
    const auto file_bits = engine::settings::Settings::open(app / "settings.txt").get("game.extras_unlocked");
    EXPECT_EQ(file_bits.value_or("0"), std::to_string(seen_bits)) << "the headless run leaves the options file as it was";
    seen_bits |= e.bit;
    EXPECT_TRUE(when(fmt::format("options.extras_unlocked={}", seen_bits), *back)) << seen;
    EXPECT_EQ(run.steps.back().extras, seen_bits);

    if (std::getenv("ROAD_EXPLORE")) {
      fmt::print("ending {}: credits {} back {} statistics {} results {}\n", e.bit, *credits, *back, *statistics, results.value_or(-1));
      for (const Step& st : run.steps) if (st.inventory_step >= 21 && st.inventory_step <= 23 && static_cast<std::uint64_t>(st.time) % 16 == 0) fmt::print("  {} inv {}\n", st.time, st.inventory_step);
      const auto [most, share] = sounding(run, static_cast<std::uint64_t>(*credits) - 600, static_cast<std::uint64_t>(*back), 0.01f);
      fmt::print("  sound before/in credits {} {}\n", most, share);
      for (std::uint64_t f = *credits - 600; f < *back; f += 30) { auto [m, sh] = sounding(run, f, f + 30, 0.01f); fmt::print("  {}:{:.3f}/{:.2f}", f, m, sh); }
      fmt::print("\n");
      fs::copy(run.out, fmt::format("/tmp/hr/explore-{}", e.bit), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      fs::remove_all(run.out.parent_path());
      continue;
    }

    // The credits: the roll's first lines legible, in their order, as the
    // disc's credits hold them; and the roll's song sounding.
    const Step* at_credits = run.at(e.credits_at);
    ASSERT_TRUE(at_credits);
    EXPECT_EQ(at_credits->game_state, "state_21");
    const auto lines = rows_of(run, e.credits_at, roll, 512, 448, 0, 512);
    std::vector<std::string> read, want;
    for (const auto& r : lines) read.push_back(r.text);
    if (e.roll_lines) {
      for (std::size_t j = 0; j < std::min<std::size_t>(d.credits.lines.size(), 4); ++j) want.push_back(printed(d.credits.lines[j]));
    } else {
      want.push_back(printed(d.credits.bryl_line));
    }
    EXPECT_EQ(read, want) << rows_text(lines);
    // The roll's song: asked of the sound as the roll is prepared (with the
    // credits, or in the closing scene where the roll runs there), and heard
    // from then on.
    std::set<std::int64_t> songs;
    for (const auto& r : d.credits.rolls) songs.insert(r.song);
    // Missing, the results page is still checked.
    const auto sung = requested(run.named, songs, *beaten);
    EXPECT_TRUE(sung) << "no roll's song asked";
    if (sung) {
      const auto [loudest_sung, sounding_share] = sounding(run, static_cast<std::uint64_t>(*sung), static_cast<std::uint64_t>(*sung) + 60, 0.01f);
      EXPECT_GT(loudest_sung, 0.02f);
      EXPECT_GT(sounding_share, 0.3);
    }

    // The results page: its title, the save's figures and time, the ending's name.
    const Step* at_results = run.at(e.results_at);
    ASSERT_TRUE(at_results);
    EXPECT_EQ(at_results->game_state, "inventory");
    EXPECT_EQ(at_results->inventory_step, 22);
    // The play clock as the road works it out: the save's, and the run's in
    // play and paused up to the page.
    const Clock clock = clock_between(run.named, 0, *results);
    const auto page = rows_of(run, e.results_at, text, 320, 448, 20, 300);
    std::set<std::string> rows;
    for (const auto& r : page) rows.insert(::testing::road::reading::packed(r.text));
    const auto& labels = d.credits.results.labels;
    ASSERT_GT(labels.size(), 33u);
    const auto label = [&](std::size_t i) { return ::testing::road::reading::packed(labels[i]); };
    std::vector<std::string> packed_labels;
    for (const std::string& l : labels) packed_labels.push_back(::testing::road::reading::packed(l));
    // The save the page scores: the one loaded, as the bookkeeping after the
    // credits leaves it (a game more cleared, this ending reached).
    const ::testing::road::saves::Save loaded = ending_save(map, e, before);
    ::testing::road::saves::Save scored = loaded;
    scored.stats.games_cleared = static_cast<std::uint8_t>(std::min<int>(loaded.stats.games_cleared, 98) + 1);
    scored.stats.ending_reached = static_cast<std::uint8_t>(e.bit);
    const Figures& f = figures_of(e);
    const auto& results_texts = d.credits.results;
    for (const std::string& want_row : ::testing::road::results::rows(scored, packed_labels, results_texts.open, results_texts.close)) {
      // The page's lower frame runs through the missed shots' row: it does
      // not read; the three shares above it tell what it holds.
      if (want_row.starts_with(label(33))) continue;
      EXPECT_TRUE(rows.count(want_row)) << want_row << " not on the page: " << rows_text(page);
    }
    // Never a shooting row without a shot.
    if (f.shots[0] == 0) {
      EXPECT_FALSE(rows.count(label(29))) << "a shooting row with no shot fired: " << rows_text(page);
    }
    std::set<std::string> times;
    for (const std::uint64_t seconds : seconds_within(f.play_time, clock))
      times.insert(::testing::road::results::time_row(packed_labels, seconds, 0));
    EXPECT_TRUE(std::any_of(times.begin(), times.end(), [&](const std::string& t) { return rows.count(t) != 0; }))
        << "the play time " << fmt::format("{}", fmt::join(times, " or ")) << " not on the page: " << rows_text(page);
    // The distances: the save's, and what the fight's walk in its ring adds
    // to them by the road's count of where he went in play.
    const std::uint64_t covered = distance_covered(run.named, 0, *results);
    for (const auto& [which, start] : {std::pair<std::size_t, std::uint32_t>{13, f.walked}, {14, f.ran}}) {
      std::set<std::string> shown;
      for (std::uint64_t more = 0; more <= covered + METRES; more += METRES / 4)
        shown.insert(::testing::road::results::distance_row(packed_labels, which, start + more));
      EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const std::string& t) { return rows.count(t) != 0; }))
          << label(which) << " " << start << " and up to " << covered << " more not on the page: " << rows_text(page);
    }

    // The clear save: the page's question answered yes, the save screen
    // writes the next game's save on a new row. It keeps the endings cleared
    // before beside this one's (the next game reads them) and counts one
    // game cleared more; the road reads it by its own reading of the bytes.
    {
      const auto saved = saves_in(app);
      ASSERT_EQ(saved.size(), 2u) << "the ending's save and its clear save";
      const auto& [number, clear] = *saved.rbegin();
      EXPECT_GT(number, 1u);
      EXPECT_EQ(int{clear.stats.endings_cleared}, before | e.bit)
          << "the clear save's endings cleared: " << int{clear.stats.endings_cleared} << ", where the save held "
          << int{before} << " before this ending's " << e.bit;
      EXPECT_EQ(int{clear.stats.games_cleared}, int{f.games} + 1) << "the clear save's games cleared";
      EXPECT_EQ(clear.renfold, 1) << "the clear save is the next game's";
      // The next game's: its story flags by the endings seen, at the place
      // it begins in, one step harder, the save point's place kept.
      EXPECT_EQ(clear.flags_set(), ::testing::road::results::next_game_flags(loaded, static_cast<std::uint8_t>(seen_bits)))
          << "the clear save's story flags after the endings " << seen_bits;
      EXPECT_EQ(clear.map, 1);
      EXPECT_EQ(clear.difficulty, ::testing::road::results::next_difficulty(loaded.difficulty));
      EXPECT_EQ(clear.location, loaded.location);
      EXPECT_EQ(int{clear.stats.ending_reached} & ~32, 64) << "the clear save marks the next game";
      // Gone again, so that the next ending's automatic load takes its own save.
      fs::remove(engine::save_files::path(app / "saves", number));
    }
    if (&e == &endings().front()) kept_ending() = outputs(run);
    // A run this long keeps a few hundred megabytes of named values and sound.
    fs::remove_all(run.out.parent_path());
  }
}

// ---- 5. the save whole ----

// Every field of a save by its name ("corve.x", "items[3].count",
// "story_flags"), as the road reads the save's layout.
std::map<std::string, std::string> fields_of(const ::testing::road::saves::Save& save) { return ::testing::road::saves::fields(save); }

// The names of the fields two saves differ in.
std::set<std::string> differing(const ::testing::road::saves::Save& a, const ::testing::road::saves::Save& b) {
  const auto fa = fields_of(a), fb = fields_of(b);
  std::set<std::string> out;
  for (const auto& [k, v] : fa)
    if (!fb.count(k) || fb.at(k) != v) out.insert(k);
  for (const auto& [k, v] : fb)
    if (!fa.count(k)) out.insert(k);
  return out;
}

// The place the whole save is written in: another map kind than the first place's.
constexpr std::size_t SAVE_PLACE = 3;

// A save at that place whose every field is away from its default and
// from the fields beside it, so that two fields swapped or one dropped
// show: hurt, carrying items (each slot's item, count, command and sort key
// apart; the sort keys the road's table gives) and a gun in hand with its
// shots and rounds, story flags set, a save point's place, an hour and two
// laps on the clock, statistics each of its own, every place's enemy
// states apart, turned a quarter round, the hard difficulty, paper maps
// held and the fields no routine reads.
::testing::road::saves::Save far_save() {
  ::testing::road::saves::Save s = ::testing::road::start_of(SAVE_PLACE);
  s.room = 2;
  s.location = 9;
  s.health = 300000;
  s.items[0] = {33, 5, 2, 1};
  s.items[1] = {70, 1, 3, 38};
  s.items[2] = {160, 9, 4, 128};
  s.items[3] = {192, 27, 6, 160};
  s.slots_used = 11;
  s.equipped_weapon = 160;
  s.inventory_flags = 5;
  s.item_toggles = 1;
  for (std::size_t flag : {3, 99, 1200, 2047}) s.set_flag(flag);
  s.corve.heading = 1024;
  // Each place's own, every spawn up to the sixteenth free to come.
  for (std::size_t m = 0; m < s.enemy_states.size(); ++m) s.enemy_states[m] = 0xFFFFFFFFu - 0x10000u * static_cast<std::uint32_t>(m);
  s.paper_map = 3;
  s.paper_maps = 0x2C5;
  s.health_saturation = 40960;
  s.walk_distance = 4096 * 1234;
  s.run_distance = 4096 * 567;
  s.play_time = (3600 + 23 * 60 + 45) * 4096;
  s.play_time_laps = 2;
  s.difficulty = 1;
  s.special_items = 3;
  s.unnamed = 17;
  s.next_place = 23;
  s.used_spawn_points = {4, 9};
  s.spawn_word = 0x00C0FFEEu;
  s.stats = {.saves_made = 4, .continues = 6, .fight_kills = 27, .shot_kills = 29, .items_picked_up = 31,
             .games_cleared = 1, .endings_cleared = 5, .ending_reached = 2, .aim_time = 300, .shots = 40,
             .close_shots = 12, .middle_shots = 8, .far_shots = 14, .dark_shots = 17, .middle_hits = 19, .far_hits = 21,
             .dark_hits = 23, .blows = 25, .blow_hits = 22, .strong_attacks = 26};
  return s;
}

// The fields play changes by walking and saving: where he stands and faces
// and the room he is in, the clock, the distances, his health (the
// saturation heals him), the save point's place and the saves made; and the
// story flags the place sets, told apart below.
const std::set<std::string> PLAYED = {"corve.x", "corve.z", "corve.heading", "room", "play_time", "walk_distance",
                                      "run_distance", "health", "health_saturation", "location", "stats.saves_made",
                                      "story_flags"};

// The pads of a run from the newest save (the automatic load after the
// logos): a walk, the save chord from the pause screen, the save written on
// the new row, back in play and a walk again. Each press is held for four
// game steps: the run refreshes a 15 Hz display, as the endings do.
constexpr std::string_view SAVE_WHOLE_PADS =
    "800 UP\n880 UP+RIGHT\n920 NONE\n"
    "960 START\n964 NONE\n988 0xBF02\n992 NONE\n1108 SOUTH\n1112 NONE\n1208 NORTH\n1212 NONE\n"
    "1260 UP\n1320 NONE\n";
constexpr std::uint64_t SAVE_WHOLE_FRAMES = 1360;
// The picture kept for comparing the run on two processors: in play after the save.
constexpr std::uint64_t WHOLE_PICTURE = 1300;

// The save's fields the named values give, after the step at `frame`.
std::map<std::string, std::string> named_save(const fs::path& named, double frame) {
  std::map<std::string, std::string> out;
  std::ifstream in(named);
  for (std::string line; std::getline(in, line);) {
    if (field(line, "moment") != "step" || std::stod(field(line, "time").value_or("0")) != frame) continue;
    for (std::string_view key : {"health", "slots_used", "inventory_flags", "item_toggles", "paper_map", "paper_maps",
                                 "health_saturation", "walk_distance", "run_distance", "play_time", "play_time_laps",
                                 "difficulty", "renfold", "special_items", "stats.saves_made", "stats.continues",
                                 "stats.fight_kills", "stats.shot_kills", "stats.items_picked_up", "stats.games_cleared",
                                 "stats.endings_cleared", "stats.ending_reached", "stats.aim_time", "stats.shots",
                                 "stats.blows", "stats.strong_attacks"})
      if (auto v = field(line, fmt::format("save.{}", key))) out[std::string(key)] = *v;
    break;
  }
  return out;
}

// The saves of an application folder, by number, as the road reads their
// bytes; one it cannot read fails the test with what in it differs.
std::map<std::uint32_t, ::testing::road::saves::Save> saves_in(const fs::path& app) {
  std::map<std::uint32_t, ::testing::road::saves::Save> out;
  engine::save_files::Saves saves = engine::save_files::Saves::open(app / "saves");
  saves.settle();
  for (const auto& e : saves.entries()) {
    auto s = ::testing::road::saves::read(e.bytes);
    if (s) out.emplace(e.number, std::move(*s));
    else ADD_FAILURE() << "save " << e.number << " of " << app << ": " << s.error();
  }
  return out;
}

// An application folder holding the far save as save 1, loaded after the logos.
engine::Status whole_app(const fs::path& app) {
  fs::create_directories(app / "saves");
  std::ofstream(app / "settings.txt") << "looks.lighting = off\ngame.auto_load = true\n";
  const auto written = engine::save_files::write(
      app / "saves",
      engine::save_files::Write{.bytes = ::testing::road::saves::bytes_of(far_save()), .number = 1, .replaces = std::nullopt},
      engine::save_files::replacing_write());
  if (!std::holds_alternative<engine::save_files::Written>(written)) return engine::fail("save 1 not written");
  return {};
}

// The game frames in play (not paused nor in a menu) after `from` up to `to`.
std::uint64_t frames_in_play(const fs::path& named, double from, double to) {
  std::uint64_t n = 0;
  each_step_line(named, [&](const std::string& line) {
    const double t = std::stod(field(line, "time").value_or("0"));
    if (t >= from && t < to && field(line, "event.play_state") == "gameplay") ++n;
  });
  return n;
}

// The room the disc's grid puts over the whole save's place: its room lies
// whole in one cell of the grid, so wherever the walls hold him the save
// must name that cell's room.
int room_of_save_place() {
  const auto& laid = prepared().planned.places[SAVE_PLACE];
  const plan::Room& r = laid.room;
  const plan::Rooms grid{.bounds = laid.room_bounds, .cells = laid.rooms};
  std::set<int> rooms;
  for (const std::int32_t x : {r.x0, r.x1 - 1})
    for (const std::int32_t z : {r.z0, r.z1 - 1}) rooms.insert(plan::room_at(grid, 16 * x, 16 * z));
  return rooms.size() == 1 ? *rooms.begin() : -1;
}

RoadRun play_whole(std::string_view name, const fs::path& app, int processors = 0) {
  return play_with(name, Ask{.pads = SAVE_WHOLE_PADS, .frames = SAVE_WHOLE_FRAMES, .app = app, .load_save = std::nullopt,
                             .processors = processors,
                             .screen_hz = 15, .pictures = std::vector<std::uint64_t>{WHOLE_PICTURE}});
}

TEST(road, a_save_away_from_the_first_place_with_every_field_set_is_whole_after_the_write_the_load_and_the_round_trip) {
  const fs::path app = prepared().root.path() / "whole-app";
  ASSERT_TRUE(whole_app(app));
  const ::testing::road::saves::Save first = far_save();

  ::testing::road::saves::Save previous = first;
  // What each load is to find, as the save held it before it was written:
  // the far save itself, then the game's state as it wrote the save loaded.
  std::map<std::string, std::string> held = fields_of(first);
  ::testing::road::saves::Corve held_corve = first.corve;
  for (std::uint32_t round = 1; round <= 2; ++round) {
    SCOPED_TRACE(fmt::format("round {}", round));
    const RoadRun run = play_whole(fmt::format("whole-{}", round), app);
    ASSERT_TRUE(run.status) << run.status.error();
    if (round == 1) kept_place() = outputs(run);
    EXPECT_EQ(run.refusals, std::vector<std::string>{});
    // The load: the newest save taken after the logos, every field the named values give as it holds it.
    const auto in = run.first("in_game");
    ASSERT_TRUE(in);
    EXPECT_TRUE(run.first("autoload"));
    const auto loaded = named_save(run.named, *in);
    ASSERT_FALSE(loaded.empty());
    for (const auto& [k, v] : loaded) {
      if (k == "play_time") continue;  // the clock runs in play
      ASSERT_TRUE(held.count(k)) << k;
      EXPECT_EQ(v, held.at(k)) << k << " after the load";
    }
    // Every field of the save loaded, as the game shows it.
    expect_shown(shown_after_load(run.named, *in), previous, 4 * CLOCK_FRAME);
    // Where he stood and as he faced, at the first step after the load.
    const Step* entered = run.at(static_cast<std::uint64_t>(*in));
    ASSERT_TRUE(entered);
    EXPECT_EQ(entered->x, held_corve.x);
    EXPECT_EQ(entered->z, held_corve.z);
    EXPECT_EQ(entered->heading, held_corve.heading) << "the heading after the load";

    // The write: a new save, differing from the one loaded only where play changes a save.
    const auto wrote = written_after(run.named, *in);
    ASSERT_TRUE(wrote) << "no save written";
    const auto saves = saves_in(app);
    ASSERT_EQ(saves.size(), round + 1);
    const ::testing::road::saves::Save& written = saves.rbegin()->second;
    std::set<std::string> changed = differing(previous, written);
    std::set<std::string> beyond;
    for (const std::string& k : changed) if (!PLAYED.count(k)) beyond.insert(k);
    EXPECT_EQ(beyond, std::set<std::string>{}) << "fields the write did not keep";
    EXPECT_EQ(written.map, static_cast<std::int32_t>(SAVE_PLACE));
    // The flags the save came with, and those play changed, as the named values tell them.
    const auto flags = flags_after(previous, run.named, *wrote).story_flags;
    const auto set_in = [](const std::vector<std::uint8_t>& f) {
      std::set<std::size_t> out;
      for (std::size_t i = 0; i < f.size(); ++i) if (f[i] & 1) out.insert(i);
      return out;
    };
    EXPECT_EQ(set_in(written.story_flags), set_in(flags));
    for (std::size_t n : set_in(previous.story_flags)) EXPECT_TRUE(written.flag(n)) << "flag " << n;
    EXPECT_GT(written.play_time, previous.play_time);
    EXPECT_GT(written.walk_distance, previous.walk_distance);
    // The disc lays no event in the place: the walk sets no flag in play
    // (those it holds beyond the loaded save's its entry set).
    if (prepared().planned.places[SAVE_PLACE].events.empty()) {
      std::vector<std::string> walked;
      for (const auto& [t, m] : moments_of(run.named))
        if (t > *in && t <= *wrote && m.starts_with("flag.")) walked.push_back(fmt::format("{} at {}", m, t));
      EXPECT_EQ(walked, std::vector<std::string>{}) << "flags the walk set in a place the disc lays no event in";
    }
    // His health as he was saved: the loaded save's, healed while he was in
    // play by 4096 a second of the saturation the save held, until it is
    // spent (one game step's heal, 4096 / 30, either way at each end).
    const std::int64_t heal = std::min<std::int64_t>(
        {previous.health_saturation, std::int64_t{4096} * static_cast<std::int64_t>(frames_in_play(run.named, *in, *wrote)) / 60,
         std::int64_t{409600} - previous.health});
    EXPECT_NEAR(written.health, previous.health + heal, 2 * 4096 / 30)
        << "health " << previous.health << " loaded with " << previous.health_saturation << " saturation, " << written.health
        << " written";
    EXPECT_NEAR(written.health_saturation, previous.health_saturation - heal, 2 * 4096 / 30) << "the saturation written";
    // And by as much as he spent (the last step's heal may pass it by one step's time).
    const std::int64_t healed = std::int64_t{written.health} - previous.health;
    const std::int64_t spent = std::int64_t{previous.health_saturation} - written.health_saturation;
    EXPECT_GE(healed, spent) << "health " << previous.health << " loaded, " << written.health << " written";
    EXPECT_LT(healed, spent + 4096 / 30) << "health " << previous.health << " loaded, " << written.health << " written";
    // And as the game held it when it wrote it: where he stood and as he
    // faced; and the room the disc's grid puts over the place's room.
    const auto at_write = named_save(run.named, *wrote);
    const auto stored = fields_of(written);
    for (const auto& [k, v] : at_write) {
      if (k == "play_time") continue;
      EXPECT_EQ(v, stored.at(k)) << k << " as written";
    }
    const Step* writing = run.at(static_cast<std::uint64_t>(*wrote));
    ASSERT_TRUE(writing);
    EXPECT_EQ(written.corve.x, writing->x);
    EXPECT_EQ(written.corve.z, writing->z);
    EXPECT_EQ(written.corve.heading, writing->heading);
    EXPECT_EQ(written.room, room_of_save_place()) << "the room the disc's grid puts over the place's room";

    // The play clock: the loaded save's, and the run's in play and paused
    // up to the write.
    const Clock clock = clock_between(run.named, *in, *wrote);
    EXPECT_NEAR(static_cast<double>(written.play_time), static_cast<double>(previous.play_time + clock.time), static_cast<double>(clock.slack))
        << "the play time written against the loaded save's and the run's time in play";
    EXPECT_EQ(written.play_time_laps, previous.play_time_laps);

    // The program's own listing shows it as the road works its line out:
    // the pause's save names no save point; the place, the flags, the clock,
    // the saves made one more, the difficulty as loaded.
    auto lines = saves_listing::lines(app / "saves", saves_listing::shown_of);
    ASSERT_TRUE(lines) << lines.error();
    ASSERT_EQ(lines->size(), round + 1);
    const std::uint32_t number = saves.rbegin()->first;
    std::set<std::string> listed;
    for (const std::uint64_t seconds : seconds_within(previous.play_time, clock, previous.play_time_laps))
      listed.insert(::testing::road::listing::line(
          {.number = number, .location = 0, .place = prepared().planned.places[SAVE_PLACE].name, .flags = set_in(flags).size(),
           .seconds = seconds, .saves_made = static_cast<std::int16_t>(previous.stats.saves_made + 1),
           .difficulty = previous.difficulty, .renfold = previous.renfold != 0,
           .modified = ::testing::road::listing::modified(engine::save_files::path(app / "saves", number))}));
    EXPECT_TRUE(listed.count(lines->back())) << lines->back() << "\nnot one of\n" << fmt::format("{}", fmt::join(listed, "\n"));
    previous = written;
    held = at_write;
    held_corve = {static_cast<std::int32_t>(writing->x), static_cast<std::int32_t>(writing->z),
                  static_cast<std::int32_t>(writing->heading)};
  }
}

// ---- 6. the same to the bit ----

// A file's size and 64-bit FNV-1a digest: an ending's run keeps a few
// hundred megabytes, compared without holding them.
std::string digest_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::uint64_t h = 14695981039346656037ull, size = 0;
  std::vector<char> buffer(1 << 20);
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) h = (h ^ static_cast<std::uint8_t>(buffer[i])) * 1099511628211ull;
    size += static_cast<std::uint64_t>(in.gcount());
  }
  return fmt::format("{} bytes, {:016x}", size, h);
}

// The outputs of the first ending's run and of the whole save's first run,
// kept as they ran on all processors.
std::optional<std::map<std::string, std::string>>& kept_ending() {
  static std::optional<std::map<std::string, std::string>> kept;
  return kept;
}
std::optional<std::map<std::string, std::string>>& kept_place() {
  static std::optional<std::map<std::string, std::string>> kept;
  return kept;
}

// The files of a run's outputs that are compared: its pictures, its sound
// and its named values.
std::map<std::string, std::string> outputs(const RoadRun& run) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(run.out)) {
    const std::string name = e.path().filename().string();
    if (name.ends_with(".png") || name == "sound.wav") out[name] = digest_of(e.path());
  }
  out["named.jsonl"] = digest_of(run.named);
  return out;
}

// The save screen's picture shows the date the run wrote its save: the
// machine's clock, which two runs may read a minute apart. The pictures are
// the same but for the date's line: its glyphs lie 150 to 166 down the
// screen's 224, which fill the picture's height.
constexpr std::uint64_t SAVE_SCREEN = 1350;
bool same_but_the_date(const RoadRun& a, const RoadRun& b) {
  const auto x = picture(a, SAVE_SCREEN), y = picture(b, SAVE_SCREEN);
  if (x.width == 0 || x.width != y.width || x.height != y.height || x.channels != y.channels) return false;
  const double per = x.height / 224.0;
  const auto first = static_cast<std::size_t>(std::floor(150 * per)), last = static_cast<std::size_t>(std::ceil(166 * per));
  const std::size_t row = std::size_t{x.width} * x.channels;
  for (std::size_t r = 0; r < x.height; ++r) {
    if (r + 1 >= first && r <= last + 1) continue;
    if (!std::equal(x.bytes.begin() + r * row, x.bytes.begin() + (r + 1) * row, y.bytes.begin() + r * row)) return false;
  }
  return true;
}

TEST(road, the_whole_run_again_and_on_two_and_four_processors_gives_the_same_pictures_sound_and_named_values) {
  const RoadRun& first = new_game();
  ASSERT_TRUE(first.status) << first.status.error();
  const auto want = outputs(first);
  ASSERT_EQ(want.size(), new_game_pictures().size() + 2);
  const std::string save_screen = fmt::format("frame-{:06}.png", SAVE_SCREEN);
  for (const auto& [name, processors] : std::vector<std::pair<std::string, int>>{{"again", 0}, {"two", 2}, {"four", 4}}) {
    const RoadRun run = play(name, NEW_GAME_PADS, NEW_GAME_FRAMES, {}, {}, processors);
    ASSERT_TRUE(run.status) << name << ": " << run.status.error();
    const auto got = outputs(run);
    ASSERT_EQ(got.size(), want.size()) << name;
    for (const auto& [file, bytes] : want) {
      if (file == save_screen && got.at(file) != bytes) {
        EXPECT_TRUE(same_but_the_date(first, run)) << name << ": " << file << " differs beside the save's date";
        continue;
      }
      EXPECT_TRUE(got.at(file) == bytes) << name << ": " << file << " differs";
    }
  }
}

// One place's run (the whole save's first) and one ending's run (the first
// played) on two processors, against the same runs on all of them.
TEST(road, a_place_s_run_and_an_ending_s_run_on_two_processors_give_the_same_pictures_sound_and_named_values) {
  const auto compare = [](std::string_view what, const std::map<std::string, std::string>& want, const RoadRun& run) {
    ASSERT_TRUE(run.status) << what << ": " << run.status.error();
    const auto got = outputs(run);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (const auto& [file, digest] : want) EXPECT_EQ(got.at(file), digest) << what << ": " << file << " differs";
  };
  const fs::path root = prepared().root.path();
  if (!kept_place()) {
    ASSERT_TRUE(whole_app(root / "whole-all-app"));
    const RoadRun all = play_whole("whole-all", root / "whole-all-app");
    ASSERT_TRUE(all.status) << all.status.error();
    kept_place() = outputs(all);
  }
  ASSERT_TRUE(whole_app(root / "whole-two-app"));
  compare("the place", *kept_place(), play_whole("whole-two", root / "whole-two-app", 2));
  if (!kept_ending()) {
    const RoadRun all = play_ending("ending-all", root / "ending-all-app", endings().front(), 0);
    ASSERT_TRUE(all.status) << all.status.error();
    kept_ending() = outputs(all);
    fs::remove_all(all.out.parent_path());
  }
  const RoadRun two = play_ending("ending-two", root / "ending-two-app", endings().front(), 0, 2);
  compare("the ending", *kept_ending(), two);
  fs::remove_all(two.out.parent_path());
}

}  // namespace
}  // namespace quellmoor_vantorel
