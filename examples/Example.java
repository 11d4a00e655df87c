import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import orvane.nimbarsvm.SVM;

/** The twin of example.cpp, with the same arguments and the same output. */
public final class Example {
  private static final class Samples {
    final double[] labels;
    final double[] coordinates;

    /** Each row is a label and its coordinates. */
    Samples(List<double[]> rows) {
      labels = rows.stream().mapToDouble(row -> row[0]).toArray();
      coordinates = rows.stream().flatMapToDouble(row -> Arrays.stream(row, 1, row.length)).toArray();
    }
  }

  /** Receives two blocks: the number of rows, the number of columns, then row after row. */
  private static final class TestResult {
    double[] errors;

    void setValues(double[] predictions, double[] errors) {
      this.errors = errors;
    }
  }

  private static void check(boolean succeeded, String complaint) {
    if (!succeeded) throw new IllegalStateException(complaint);
  }

  /** Points spread evenly over a square, labelled by the ring around its centre that they lie in. */
  private static List<double[]> threeRings() {
    List<double[]> rows = new ArrayList<>();
    for (int i = 0; i < 2000; i++) {
      double x = i * 0.7548776662 % 1.0 - 0.5;
      double y = i * 0.5698402910 % 1.0 - 0.5;
      rows.add(new double[] {Math.min(Math.floor(4 * Math.hypot(x, y)), 2.0), x, y});
    }
    return rows;
  }

  private static List<double[]> readRows(String filename) throws IOException {
    List<double[]> rows = new ArrayList<>();
    for (String line : Files.readAllLines(Path.of(filename))) {
      rows.add(Arrays.stream(line.split(",")).mapToDouble(Double::parseDouble).toArray());
      check(rows.get(rows.size() - 1).length == rows.get(0).length, "A line of data is malformed.");
    }
    return rows;
  }

  private static String[] options(int handle, int stage) {
    return ("example " + SVM.get_config_line(handle, stage)).split(" +");
  }

  /** These three scenarios learn one function per weight, and each needs a selection of its own. */
  private static void selectFunctions(int handle, String scenario) {
    boolean perWeight = scenario.matches("(QT|EX|ROC).*");
    int selections = perWeight ? Integer.parseInt(SVM.get_param(handle, "WEIGHT_STEPS")) : 1;
    for (int weight = 1; weight <= selections; weight++) {
      if (perWeight) SVM.set_param(handle, "WEIGHT_NUMBER", Integer.toString(weight));
      check(SVM.svm_select(handle, options(handle, 2)) != null, "The selection has failed.");
    }
  }

  /** That of the first column of predictions. */
  private static double testError(int handle, Samples test) {
    TestResult result = new TestResult();
    SVM.svm_test(handle, options(handle, 3), test.labels.length, test.coordinates, test.labels, result);
    check(result.errors != null, "The test has failed.");
    return result.errors[2];
  }

  public static void main(String[] arguments) throws IOException {
    Locale.setDefault(Locale.ROOT);
    List<double[]> rows = arguments.length > 0 ? readRows(arguments[0]) : threeRings();
    String scenario = arguments.length > 1 ? arguments[1] : "MC";
    List<double[]> trainingRows = new ArrayList<>();
    List<double[]> testRows = new ArrayList<>();
    for (int i = 0; i < rows.size(); i++) (i % 4 == 3 ? testRows : trainingRows).add(rows.get(i));
    Samples training = new Samples(trainingRows);
    Samples test = new Samples(testRows);

    int handle = SVM.svm_init(training.coordinates, training.labels);
    check(handle > 0, "The library has refused the data.");
    System.out.printf(
        "Training %s on %d samples of dimension %d.%n", scenario, trainingRows.size(), rows.get(0).length - 1);
    SVM.set_param(handle, "SCENARIO", scenario);
    SVM.set_param(handle, "SCALE", "1");
    check(SVM.svm_train(handle, options(handle, 1)) != null, "Training has failed.");
    selectFunctions(handle, scenario);
    System.out.printf("Test error on %d samples: %.4f%n", testRows.size(), testError(handle, test));

    Path file = Files.createTempFile("example-", ".fsol");
    SVM.svm_write_solution(handle, file.toString());
    SVM.svm_clean(handle);
    int restored = SVM.svm_read_solution(0, file.toString());
    Files.delete(file);
    check(restored > 0, "The model was not restored.");
    System.out.printf("Test error of the restored model: %.4f%n", testError(restored, test));
    SVM.svm_clean(restored);
  }
}
