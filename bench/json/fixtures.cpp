/*
 * Builds two JSON texts for the readers to be timed on, with the same bytes on every run. One is a
 * fixed literal; the other grows to a requested size by putting generated events between a head
 * and a tail. The generated values come from loop counters alone, with no clock or random source,
 * so two runs measure equal input.
 */
#include "bench/json/fixtures.h"

#include <fmt/format.h>

namespace bench {

// The adjacent raw literals join into a single line without newlines, so quotes, commas and braces
// have to balance across the pieces, not within each one.
std::string settings_reply() {
  return R"({"request_id":"6f1c2a4e-8d3b-4c5e-9a7f-0b1c2d3e4f50","success":true,"data":{"settings":)"
         R"({"video":{"encoder_preset":{"type":"nvenc","bitrate":8000,"cq_level":20,"two_pass":true},)"
         R"("quality":"high","frame_rate":60,"hardware_acceleration":true},"output":{"path":)"
         R"("/home/player/.local/share/Morvex/record-daemon/data/recordings","naming_pattern":)"
         R"("{date}_{time}_{champion}","container":"mp4"},"audio":{"enabled":true,"bitrate":160,)"
         R"("sample_rate":48000,"channels":2,"capture_game":true,"game_volume":100,"capture_mic":true,)"
         R"("mic_device":"alsa_input.usb-Blue_Microphones_Yeti-00.analog-stereo","mic_volume":85,)"
         R"("capture_apps":[{"id":"a1","name":"Discord","type":"application","device":"Discord",)"
         R"("enabled":true,"volume":70},{"id":"a2","name":"Spotify","type":"application","device":)"
         R"("spotify","enabled":false},{"id":"d1","name":"Headset","type":"deviceoutput","device":)"
         R"("alsa_output.usb-headset","enabled":true,"volume":100}],"apps_volume":100},"daemon":)"
         R"({"auto_record":true,"monitor_client":true,"poll_interval_ms":1000,"socket_path":null,)"
         R"("log_level":"info","save_timeline":true}}},"error":null})";
}

std::string timeline_document(std::size_t bytes) {
  std::string events;
  int i = 0;
  std::string stats = R"({"gameLength":1834,"localPlayer":{"championName":"Ahri","riotIdGameName":)"
                      R"("Player","riotIdTagLine":"EUW","stats":{"WIN":1,"LOSE":0)";
  // Each entry brings its own leading comma, which works because WIN and LOSE already stand in the
  // object. The last entry is "STAT_59":2183.
  for (int k = 0; k < 60; ++k)
    stats += fmt::format(R"(,"STAT_{}":{})", k, k * 37);
  stats += R"(}},"teams":[)";
  for (int t = 0; t < 10; ++t) {
    stats +=
        fmt::format(R"({}{{"summonerName":"Player {}","championId":{},"items":[3089,3020,4645,)"
                    R"(3135,3165,3916],"stats":{{"CHAMPIONS_KILLED":{},"GOLD_EARNED":{}.0}}}})",
                    t ? "," : "", t, 100 + t, t * 2, 9000 + t * 100);
  }
  stats += "]}";
  // Doubled braces in the format string print as one. The stats text goes in as an argument, so
  // its single braces are copied untouched.
  std::string head = fmt::format(
      R"({{"recording_id":"2026-03-14_18-05-09","start_time":"2026-03-14T18:05:09.250Z",)"
      R"("end_time":"2026-03-14T18:35:43.000Z","duration_secs":1834,"game_id":7012345678,)"
      R"("raw_session":{{"gameData":{{"queue":{{"id":420,"name":"Ranked Solo/Duo"}},"gameId":7012345678}}}},)"
      R"("raw_summoner":{{"gameName":"Player","tagLine":"EUW","summonerLevel":312}},)"
      R"("raw_end_game_stats":{},"video_file":"2026-03-14_18-05-09_Ahri.mp4",)"
      R"("video_path":"/home/player/Videos/2026-03-14_18-05-09_Ahri.mp4",)"
      R"("audio_tracks":["Game","Microphone","Discord"],"events":[)",
      stats);
  std::string tail = "]}";
  // The size is tested before an event is added, so the result overshoots by less than one event
  // and its comma. If head and tail already reach the requested size, the events array stays empty
  // and the JSON is still complete.
  while (head.size() + events.size() + tail.size() < bytes) {
    if (i) events += ",";
    // The offsets 0, 1, 2 and 3 modulo 10 keep killer, assisters and victim distinct: event 8 has
    // killer 8, assisters 9 and 0, victim 1.
    events += fmt::format(
        R"({{"video_timestamp":[{},{}],"game_timestamp":[{},0],"timestamp":"2026-03-14T18:{:02}:{:02}Z",)"
        R"("event_type":"{}","description":"Player {} slain by Player {}","raw_data":{{"EventID":{},)"
        R"("EventName":"ChampionKill","EventTime":{}.{},"KillerName":"Player {}","VictimName":)"
        R"("Player {}","Assisters":["Player {}","Player {}"]}},"uri":""}})",
        30 + i * 7, (i * 123457) % 1000000000, 25 + i * 7, 5 + (i / 60) % 30, i % 60,
        i % 5 == 0 ? "objective" : "kill", i % 10, (i + 3) % 10, i, 25 + i * 7, i % 1000, i % 10,
        (i + 3) % 10, (i + 1) % 10, (i + 2) % 10);
    ++i;
  }
  return head + events + tail;
}

}  // namespace bench
