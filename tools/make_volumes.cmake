# Makes the HUD's movie volumes: four 64 x 64 movies of 32 frames, each frame one slice across a
# solid (cube, cone, tube, sphere), white-lit and coloured by position, written as PNG-coded movies.
#   cmake -DFFMPEG=/usr/bin/ffmpeg -DOUT=<folder> -P make_volumes.cmake
if(NOT FFMPEG OR NOT OUT)
  message(FATAL_ERROR "make_volumes.cmake needs -DFFMPEG=... and -DOUT=...")
endif()
file(MAKE_DIRECTORY "${OUT}")

# u and v across the frame, w through the slices, each -1 to 1.
set(U "((X-31.5)/31.5)")
set(V "((Y-31.5)/31.5)")
set(W "((N-15.5)/15.5)")
set(cube "lt(abs(${U}),0.75)*lt(abs(${V}),0.75)*lt(abs(${W}),0.75)")
set(cone "lt(hypot(${U},${V}),(N+1)/32)")
set(tube "gt(hypot(${U},${V}),0.5)*lt(hypot(${U},${V}),0.85)")
set(sphere "lt(${U}*${U}+${V}*${V}+${W}*${W},0.7)")

foreach(pair "cube slice test 1.mov|cube" "cone slice 180408.mov|cone" "tube slice 180408.mov|tube"
        "sphere slice 180408.mov|sphere")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 shape)
  set(inside "${${shape}}")
  # Commas inside the expressions are escaped for the filter graph.
  set(r "${inside}*(150+100*${U})")
  set(g "${inside}*(150+100*${V})")
  set(b "${inside}*(150+100*${W})")
  string(REPLACE "," "\\," r "${r}")
  string(REPLACE "," "\\," g "${g}")
  string(REPLACE "," "\\," b "${b}")
  execute_process(
    COMMAND "${FFMPEG}" -nostdin -loglevel error -y -f lavfi
            -i "color=c=black:s=64x64:r=32:d=1,format=rgb24,geq=r='${r}':g='${g}':b='${b}'"
            -frames:v 32 -c:v png "${OUT}/${name}"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ffmpeg could not make ${OUT}/${name}")
  endif()
endforeach()
