# (tests added with the code)
