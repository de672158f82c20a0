# Read by CTest in the ThreadSanitizer build. Exporting to every codec, with the AV1 and HEVC
# encoders sizing their thread pools by the core count, takes about 9.5 GB under the sanitizer on
# 15 cores (1 to 4 GB for any other test): it takes every slot of a parallel run, so that no other
# test runs beside it. Without the sanitizer it runs like any other. A binary that is not built
# lists no such test, and then this marks nothing.
set_tests_properties(ExportPipelineTest.FlatColoursComeBackThroughTheReaderWithTheirTags PROPERTIES PROCESSORS 64)
