# BM1: an empty FOR loop; check: the counter after the loop, N + 1
def main():
    k = 0
    for k in range(1, @N@ + 1):
        pass
    print("CHECK", k + 1)


main()
