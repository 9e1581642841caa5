# The extractor decodes members on worker threads: besides the run above
# (as many workers as the machine gives), every ZIP case runs once with the
# calling thread alone and once with four workers.
gtest_discover_tests(test_zip TEST_PREFIX "zip.threads1." DISCOVERY_TIMEOUT 120
                     PROPERTIES TIMEOUT 900 LABELS zip ENVIRONMENT RYAPI_THREADS=1)
gtest_discover_tests(test_zip TEST_PREFIX "zip.threads4." DISCOVERY_TIMEOUT 120
                     PROPERTIES TIMEOUT 900 LABELS zip ENVIRONMENT RYAPI_THREADS=4)
