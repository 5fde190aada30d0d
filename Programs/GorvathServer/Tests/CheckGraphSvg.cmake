# The SVG that dot drew from the host's graph of the sample: an SVG document
# with the enabled plugins, the project's box and the reference between them.
file(READ "${SVG}" svg)
foreach(text "<svg" "ArenaRules" "OnlineCore" "SoundBank" "SampleGame" "(project)" "ArenaRules&#45;&gt;OnlineCore")
  string(FIND "${svg}" "${text}" where)
  if(where EQUAL -1)
    message(FATAL_ERROR "${SVG} lacks \"${text}\"")
  endif()
endforeach()
