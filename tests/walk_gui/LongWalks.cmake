# Read by ctest after the walks' list. The walk over every view and key in each language and the
# walk of fifty readers take minutes at a reader's speed, and more than the run's ten minutes on
# two loaded processors while every step still comes: their guard against a hang fits their
# length.
set_tests_properties(
    ViewMatrixWalkGuiTest.EveryButtonAndKeyOfEveryViewInItalian
    ViewMatrixWalkGuiTest.EveryButtonAndKeyOfEveryViewInEnglish
    ReaderAfterReaderWalkGuiTest.FiftyReadersInOneProgram
    PROPERTIES TIMEOUT 1800)
