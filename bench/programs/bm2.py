# BM2: K = K + 1 with an IF jumping back (a while loop); check: the counter, N
def main():
    k = 0
    while True:
        k = k + 1
        if k < @N@:
            continue
        break
    print("CHECK", k)


main()
