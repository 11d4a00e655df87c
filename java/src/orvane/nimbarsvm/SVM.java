package orvane.nimbarsvm;

/**
 * The functions of libnimbarsvm, which must lie on {@code java.library.path}. The header nimbar_svm.h describes them in
 * full.
 *
 * <p>Threads may call at once. Their calls take turns, even those on different handles: a call waits for the one that
 * runs. The holder of {@code svm_test} is called after the turn, so it may call too. No method throws: one that fails
 * prints the reason on the standard output of the process, and returns the failure value that is named with it.
 *
 * <p>Samples stand row after row in one array. A block is an array that holds the number of rows, the number of
 * columns, and then row after row; a block without rows is null. The first word of an argument vector is skipped.
 */
public final class SVM {
  static {
    System.loadLibrary("nimbarsvm");
  }

  /** A new handle with a copy of the data, which has one row per label, or -1. */
  public static native int svm_init(double[] data, double[] labels);

  /** Frees the model and the configuration of the handle. The garbage collector does not. */
  public static native void svm_clean(int handle);

  /**
   * Sets a key in the configuration of the handle, unless the key or the value holds a double quotation mark or a line
   * end.
   */
  public static native void set_param(int handle, String key, String value);

  /** The value, or null on failure. A key that was absent is entered with an empty value. */
  public static native String get_param(int handle, String key);

  /** The options that the keys stand for in stage 1 (train), 2 (select) or 3 (test). Null on failure. */
  public static native String get_config_line(int handle, int stage);

  /** Options for hosts that use no keys: for classification if the solver type is 2, and otherwise for regression. */
  public static native String default_params(int stage, int solverType);

  /**
   * Searches the grid. Returns a block with one row per fold and grid point of each cell that holds samples, or null on
   * failure.
   */
  public static native double[] svm_train(int handle, String[] arguments);

  /** Makes the decision functions. Returns a block with one row per selected grid point, or null on failure. */
  public static native double[] svm_select(int handle, String[] arguments);

  /**
   * Predicts the samples, passes the two blocks to the holder's method {@code void setValues(double[] predictions,
   * double[] errors)}, and returns the holder. The errors are null unless there are exactly {@code size} labels, and on
   * failure both blocks are.
   */
  public static native Object svm_test(
      int handle, String[] arguments, int size, double[] data, double[] labels, Object holder);

  /**
   * Stores the model in an ".fsol" file with its training samples, or in a ".sol" file without them. An ".fsol" file
   * holds every coordinate, 0 or not: for sparse data of a large dimension, a ".sol" file is far smaller.
   */
  public static native void svm_write_solution(int handle, String filename);

  /** Restores a model into the handle or, given 0 and an ".fsol" file, into a new one. Returns that handle, or -1. */
  public static native int svm_read_solution(int handle, String filename);

  /** The numbers of the samples at the centres of the cells of a task, which counts from 1. Empty on failure. */
  public static native int[] svm_get_cover(int handle, int task);

  /** The numbers of the support vectors of a decision function. Task, cell and fold count from 1. Empty on failure. */
  public static native int[] svm_get_solution_svs(int handle, int task, int cell, int fold);

  /** The coefficients of those support vectors. Empty on failure. */
  public static native double[] svm_get_solution_coeffs(int handle, int task, int cell, int fold);

  /** The numbers of samples whose Voronoi cells hold at most about {@code cellSize} samples each. Empty on failure. */
  public static native int[] svm_cover_dataset(int cellSize, int dim, double[] data);
}
