import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.stream.IntStream;
import javax.management.JMException;
import javax.management.ObjectName;
import orvane.nimbarsvm.SVM;

/** Runs the test that its argument names. */
public final class BindingTest {
  private static final int SIZE = 40;
  /** Points of a diagonal, in two groups that lie far apart. */
  private static final double[] DATA = IntStream.range(0, 2 * SIZE).mapToDouble(i -> position(i / 2)).toArray();
  private static final double[] LABELS = IntStream.range(0, SIZE).mapToDouble(i -> i < SIZE / 2 ? -1 : 1).toArray();
  private static final String[] QUIET = words("-d 0");

  private static final class Holder {
    double[] predictions = {};
    double[] errors = {};

    void setValues(double[] predictions, double[] errors) {
      this.predictions = predictions;
      this.errors = errors;
    }
  }

  private static double position(int sample) {
    return sample * 0.005 + (sample < SIZE / 2 ? 0.0 : 0.8);
  }

  private static String[] words(String line) {
    return ("test " + line).split(" +");
  }

  private static void check(boolean holds) {
    if (!holds) throw new AssertionError();
  }

  private static Holder test(int handle, int size, double[] data, double[] labels) {
    Holder holder = new Holder();
    check(SVM.svm_test(handle, QUIET, size, data, labels, holder) == holder);
    return holder;
  }

  private static int learn(String options) {
    int handle = SVM.svm_init(DATA, LABELS);
    check(SVM.svm_train(handle, words("-d 0 -r 1 " + options)) != null && SVM.svm_select(handle, QUIET) != null);
    return handle;
  }

  private static void learnsStoresAndRestores() throws IOException {
    int handle = SVM.svm_init(DATA, LABELS);
    SVM.set_param(handle, "SCENARIO", "MC");
    SVM.set_param(handle, "NOTE", "Größe");
    // Far more words than a native method may hold references to.
    String options = " -d 0".repeat(100) + SVM.get_config_line(handle, 1) + " -W 0 -g [ 0.25 ]";
    double[] grid = SVM.svm_train(handle, words(options));
    check(grid.length == 2 + 50 * 14 && grid[0] == 50 && grid[1] == 14 && grid[2 + 3] == 0.25);
    check(SVM.svm_select(handle, words(SVM.default_params(2, 2))).length == 2 + 5 * 14);

    Holder result = test(handle, SIZE, DATA, LABELS);
    check(Arrays.equals(Arrays.copyOfRange(result.predictions, 2, 2 + SIZE), LABELS));
    check(Arrays.equals(result.errors, new double[] {1, 3, 0, 0, 0}));
    check(test(handle, SIZE, DATA, new double[3]).errors == null);

    Path file = Files.createTempFile("nimbar-", ".fsol");
    SVM.svm_write_solution(handle, file.toString());
    SVM.svm_clean(handle);
    int restored = SVM.svm_read_solution(0, file.toString());
    Files.delete(file);
    check(test(handle, SIZE, DATA, null).predictions == null);
    check(Arrays.equals(test(restored, SIZE, DATA, null).predictions, result.predictions));
    check(SVM.get_param(restored, "NOTE").equals("Größe"));
  }

  private static void checkOneCentrePerGroup(int[] centres) {
    check(centres.length == 2 && LABELS[centres[0]] != LABELS[centres[1]]);
  }

  private static void inspectsModelsAndData() {
    checkOneCentrePerGroup(SVM.svm_get_cover(learn("-P 3 0.5"), 1));
    checkOneCentrePerGroup(SVM.svm_cover_dataset(30, 2, DATA));

    int handle = learn("");
    int[] vectors = SVM.svm_get_solution_svs(handle, 1, 1, 5);
    double[] coefficients = SVM.svm_get_solution_coeffs(handle, 1, 1, 5);
    check(vectors.length > 0 && vectors.length == coefficients.length);
    for (int i = 0; i < vectors.length; i++) check(coefficients[i] * LABELS[vectors[i]] > 0);
  }

  private static void answersBadArgumentsWithFailureValues() {
    int handle = learn("");
    double[] ragged = Arrays.copyOf(DATA, DATA.length - 1);

    check(SVM.svm_init(null, LABELS) == -1 && SVM.svm_init(DATA, null) == -1);
    check(SVM.svm_init(DATA, new double[0]) == -1 && SVM.svm_init(ragged, LABELS) == -1);
    check(SVM.svm_train(99, QUIET) == null && SVM.svm_train(handle, null) == null);
    check(SVM.svm_select(handle, new String[] {"test", null}) == null && SVM.svm_select(handle, new String[0]) == null);

    for (Holder failed : new Holder[] {test(handle, 0, DATA, null), test(handle, -1, DATA, null),
        test(handle, SIZE, null, LABELS), test(handle, SIZE, ragged, LABELS)})
      check(failed.predictions == null && failed.errors == null);
    check(SVM.svm_test(handle, QUIET, SIZE, DATA, LABELS, null) == null);
    check(SVM.svm_test(handle, QUIET, SIZE, DATA, LABELS, "no holder").equals("no holder"));

    for (int[] failed : new int[][] {SVM.svm_cover_dataset(5, 0, DATA), SVM.svm_cover_dataset(5, 2, ragged),
        SVM.svm_cover_dataset(5, 2, null), SVM.svm_cover_dataset(5, 2, new double[0]),
        SVM.svm_cover_dataset(-5, 2, DATA), SVM.svm_get_cover(handle, -1), SVM.svm_get_solution_svs(handle, 1, 1, 0)})
      check(failed.length == 0);
    check(SVM.svm_get_solution_coeffs(99, 1, 1, 1).length == 0);

    SVM.set_param(handle, null, "1");
    SVM.set_param(handle, "NOTE", "two\nlines");
    check(SVM.get_param(handle, "NOTE").isEmpty() && SVM.get_param(handle, "NOTE\r") == null);
    SVM.svm_write_solution(handle, null);
    check(SVM.get_param(handle, null) == null && SVM.svm_read_solution(handle, null) == -1);
    check(test(handle, SIZE, DATA, LABELS).errors[2] == 0);
  }

  /** The predictions of a model of its own, learnt with labels that follow a wave of this frequency. */
  private static double[] predictionsOfWave(int frequency) {
    double[] labels = IntStream.range(0, SIZE).mapToDouble(i -> Math.sin(0.1 * frequency * i)).toArray();
    int handle = SVM.svm_init(DATA, labels);
    SVM.set_param(handle, "SCENARIO", "LS");
    SVM.set_param(handle, "THREADS", "1");
    check(SVM.svm_train(handle, words("-d 0 " + SVM.get_config_line(handle, 1))) != null);
    check(SVM.svm_select(handle, words("-d 0 " + SVM.get_config_line(handle, 2))) != null);
    Holder result = new Holder();
    SVM.svm_test(handle, words("-d 0 " + SVM.get_config_line(handle, 3)), SIZE, DATA, labels, result);
    SVM.svm_clean(handle);
    double[] predictions = result.predictions;
    check(predictions != null);
    return predictions;
  }

  private static void threadsWithModelsOfTheirOwnPredictAsOneThreadDoes() throws InterruptedException {
    int[] frequencies = {1, 2, 3, 4};
    int rounds = 10;
    double[][] alone = Arrays.stream(frequencies).mapToObj(BindingTest::predictionsOfWave).toArray(double[][]::new);
    double[][] together = new double[frequencies.length * rounds][];
    Thread[] hosts = new Thread[frequencies.length];
    for (int t = 0; t < hosts.length; t++) {
      int host = t;
      hosts[t] = new Thread(() -> {
        for (int round = 0; round < rounds; round++)
          together[host * rounds + round] = predictionsOfWave(frequencies[host]);
      });
      hosts[t].start();
    }
    for (Thread host : hosts) host.join();
    for (int i = 0; i < together.length; i++) check(Arrays.equals(together[i], alone[i / rounds]));
  }

  /** Its setValues waits for another thread, which sets the key NOTE of the handle. */
  private static final class WaitingHolder {
    final int handle;

    WaitingHolder(int handle) {
      this.handle = handle;
    }

    void setValues(double[] predictions, double[] errors) throws InterruptedException {
      Thread other = new Thread(() -> SVM.set_param(handle, "NOTE", "set while the holder waited"));
      other.start();
      other.join();
    }
  }

  private static void aHolderMayWaitForAThreadThatCallsTheLibrary() {
    int handle = learn("");
    SVM.svm_test(handle, QUIET, SIZE, DATA, LABELS, new WaitingHolder(handle));
    check(SVM.get_param(handle, "NOTE").equals("set while the holder waited"));
  }

  /** The stacks of all threads, with the monitors that they wait for, as a thread dump of the virtual machine gives them. */
  private static String threadDump() {
    try {
      return (String) ManagementFactory.getPlatformMBeanServer().invoke(
          new ObjectName("com.sun.management:type=DiagnosticCommand"), "threadPrint", new Object[] {null},
          new String[] {String[].class.getName()});
    } catch (JMException failure) {
      throw new AssertionError(failure);
    }
  }

  /** Tests with a holder, in a thread of its own. */
  private static final class Tester extends Thread {
    private final int handle;
    private final Object holder;

    Tester(int handle, Object holder) {
      this.handle = handle;
      this.holder = holder;
    }

    @Override
    public void run() {
      SVM.svm_test(handle, QUIET, SIZE, DATA, LABELS, holder);
    }
  }

  /**
   * Its class initialiser hands an instance to a thread that tests with it, and calls the library once that thread waits
   * for the class to be ready.
   */
  private static final class InitialisingHolder {
    static final int HANDLE = learn("");
    static final InitialisingHolder HOLDER = new InitialisingHolder();
    static final Tester TESTER = new Tester(HANDLE, HOLDER);

    static {
      TESTER.start();
      while (!threadDump().contains("initialization monitor for " + InitialisingHolder.class.getName()))
        Thread.onSpinWait();
      SVM.set_param(HANDLE, "NOTE", "set by the class initialiser");
    }

    double[] predictions;

    void setValues(double[] predictions, double[] errors) {
      this.predictions = predictions;
    }
  }

  private static void aHolderWhoseClassInitialiserCallsTheLibraryGetsItsValues() throws InterruptedException {
    InitialisingHolder.TESTER.join();
    check(Arrays.equals(Arrays.copyOfRange(InitialisingHolder.HOLDER.predictions, 2, 2 + SIZE), LABELS));
    check(SVM.get_param(InitialisingHolder.HANDLE, "NOTE").equals("set by the class initialiser"));
  }

  public static void main(String[] arguments) throws IOException, InterruptedException {
    switch (arguments[0]) {
      case "LearnsStoresAndRestores":
        learnsStoresAndRestores();
        break;
      case "InspectsModelsAndData":
        inspectsModelsAndData();
        break;
      case "AnswersBadArgumentsWithFailureValues":
        answersBadArgumentsWithFailureValues();
        break;
      case "ThreadsWithModelsOfTheirOwnPredictAsOneThreadDoes":
        threadsWithModelsOfTheirOwnPredictAsOneThreadDoes();
        break;
      case "AHolderMayWaitForAThreadThatCallsTheLibrary":
        aHolderMayWaitForAThreadThatCallsTheLibrary();
        break;
      case "AHolderWhoseClassInitialiserCallsTheLibraryGetsItsValues":
        aHolderWhoseClassInitialiserCallsTheLibraryGetsItsValues();
        break;
      case "IgnoresTheDecimalCommaOfTheHost":
        // Java has taken its locale from that of the process.
        check(String.format("%.1f", 0.5).equals("0,5"));
        learnsStoresAndRestores();
        break;
      default:
        check(false);
    }
  }
}
