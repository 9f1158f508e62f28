# Tests of the base form window (real widgets).
rvx_add_test(tst_bfrom SOURCES tst_bfrom.cpp LIBS rvx_baseform)
